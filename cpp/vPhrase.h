// A phrase: one reference-counted piece of a rendered line (an operator or
// keyword, a run of brackets, a variable or expression, a call, a macro, a
// declaration, a label, one inline-assembler instruction, the marker of a
// `for` header). Lines are lists of phrases (cpp/vPhraseList.h).
#pragma once

#include <cstdint>
#include <string>

#include "cpp/zRefObj.h"

class Var;

enum PhraseKind : int32_t {
    kPhraseCall = 0,
    kPhraseMacro = 1,
    kPhraseForEntry = 2,
    kPhraseVariable = 3,
    kPhraseOperator = 4,
    kPhrasePunctuator = 5,
    kPhraseLabel = 7,
    kPhraseAsm = 8,
    kPhraseDeclare = 9,
    kPhrasePlain = 10,  // a piece of text as it is (a type name inside a cast)
};

class vPhrase : public zRefObj {
public:
    explicit vPhrase(int32_t kind) : kind(kind) {}

    // The rendered text.
    virtual std::string Text() = 0;
    // Expresses the phrase as a Var (a call as an operand of an expression).
    virtual void ToVar(Var&) {}
    // 1 when nested phrases changed and the text must be rebuilt.
    virtual int Refresh() { return 0; }
    // Settles names and types of the variables it shows before printing;
    // 1 when its variable turned out to be an object rather than a pointer
    // (a following "->" then prints ".").
    virtual int Prepare() { return 0; }
    // 1 when a `this` or virtual-table access was simplified.
    virtual int SimplifyThis() { return 0; }
    // 1 and the variable named `name` shown by the phrase, else 0 and null.
    virtual int FindVariable(const std::string& name, Var** found);

    const int32_t kind;
};
