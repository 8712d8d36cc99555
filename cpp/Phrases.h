// The phrases that hold no variable: operators and keywords, brackets and
// punctuation, the `for` header marker, labels, macros and declarations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpp/vPhrase.h"
#include "vars/CppOperatorCode.h"

class vSymType;

// The text of an operator phrase code (vars/CppOperatorCode.h); "" outside
// the table.
const char* CppOperatorText(int code);

class vCppOperator : public vPhrase {
public:
    vCppOperator(int32_t code, int32_t infix) : vPhrase(kPhraseOperator), code(code), infix(infix) {}
    std::string Text() override { return CppOperatorText(code); }

    int32_t code;
    int32_t infix;  // joins two operands at its level
};

enum PunctuatorCode : int32_t {
    kPunctColon = 0,      // ":"
    kPunctSemicolon = 1,  // "; "
    kPunctBlank = 2,      // " "
    kPunctComma = 3,      // ", "
    kPunctOpen = 4,       // a run of "("
    kPunctClose = 5,      // a run of ")"
    kPunctBraceOpen = 6,  // "{ "
    kPunctBraceClose = 7, // " }"
};

class vCppPunctuator : public vPhrase {
public:
    explicit vCppPunctuator(int32_t code) : vPhrase(kPhrasePunctuator), code(code) {}
    // For the bracket codes: the side from the code, `count` brackets.
    vCppPunctuator(int32_t code, int32_t count);
    std::string Text() override;

    // Signed bracket count of a group (0 for other codes).
    int32_t Count() const { return count; }
    bool IsOpening() const { return code == kPunctOpen && count != 0; }
    bool IsClosing() const { return code == kPunctClose && count != 0; }

    int32_t code;
    int32_t count = 0;
};

// Opens a `for` header: the lines after it are its parts (cpp/LineText.h).
class vCppForEntry : public vPhrase {
public:
    vCppForEntry(int32_t inits, int32_t iterations, int32_t hasCondition)
        : vPhrase(kPhraseForEntry), inits(inits), iterations(iterations), hasCondition(hasCondition) {}
    std::string Text() override { return std::string(); }

    int32_t inits;
    int32_t iterations;
    int32_t hasCondition;
};

// "label_" and the number, or the name when one is set.
class vCppLabels : public vPhrase {
public:
    explicit vCppLabels(int32_t number) : vPhrase(kPhraseLabel), number(number) {}
    std::string Text() override;

    int32_t number;
    std::string name;
};

// name(arg, arg, ...); the arguments are released with the macro.
class vCppMacro : public vPhrase {
public:
    explicit vCppMacro(std::string name) : vPhrase(kPhraseMacro), name(std::move(name)) {}
    ~vCppMacro() override;
    std::string Text() override;
    int Refresh() override;
    int Prepare() override;
    int SimplifyThis() override;
    int FindVariable(const std::string& name, Var** found) override;

    std::string name;
    std::vector<vPhrase*> arguments;  // one reference each
};

// A declaration of a name of a type, or a type alone: "(type)" as a cast,
// "type " before a name printed by other phrases.
class vCppDeclare : public vPhrase {
public:
    explicit vCppDeclare(vSymType* type) : vPhrase(kPhraseDeclare), type(type) {}
    vCppDeclare(vSymType* type, int32_t cast) : vPhrase(kPhraseDeclare), type(type), cast(cast) {}
    vCppDeclare(vSymType* type, std::string name) : vPhrase(kPhraseDeclare), type(type), name(std::move(name)) {}
    std::string Text() override;

    vSymType* type;  // not owned
    std::string name;
    int32_t cast = 0;
};

// A piece of text printed as it is: the type name of a cast that type
// agreement produced, known only by its name.
class PlainPhrase : public vPhrase {
public:
    explicit PlainPhrase(std::string text) : vPhrase(kPhrasePlain), text(std::move(text)) {}
    std::string Text() override { return text; }

    std::string text;
};
