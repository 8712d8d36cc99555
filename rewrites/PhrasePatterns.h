// Shape tests on one line's phrase list that the rewrite passes share: what
// a line does to a named variable, and the assignment forms they rewrite.
#pragma once

#include <cstdint>
#include <string>

class Var;
class vCppFunctionCall;
class vCppVariable;
class vPhrase;
class vPhraseList;

// The phrase as a variable, a call or an operator; null (kCppNone for the
// operator code) when it is of another kind or null.
vCppVariable* AsVariable(vPhrase* phrase);
vCppFunctionCall* AsCall(vPhrase* phrase);
int OperatorCode(const vPhrase* phrase);

// What a line does to a variable: 0 not mentioned, 1 read, 2 updated in
// place (`x += y`, `x++`), 3 assigned or constructed, 4 destroyed.
enum UsageCode : int {
    kUseNone = 0,
    kUseRead = 1,
    kUseUpdate = 2,
    kUseAssign = 3,
    kUseDestroy = 4,
};

enum class NameMatch { kExact, kPrefix };

struct AssignmentShape {
    int code = kUseNone;
    vCppVariable* target = nullptr;  // the first phrase
    bool constructor = false;        // `x.T(args)` constructs or destroys x
    // The right side: the phrases from this index on.
    static constexpr int kRightStart = 2;
};

// A line `x op ...` with at least three phrases, x a variable and op " = ",
// "." or one of the unary and compound operators. Exact mode: x's text must
// be `name`. Prefix mode: an empty `name` or a prefix of x's text, which is
// then returned in `name`. " = " gives 3, the unary and compound operators 2;
// "." needs a call third: a constructor gives 3, a destructor 4 (both with
// the constructor flag), any other call 0.
AssignmentShape AssignmentPattern(vPhraseList& phrases, std::string& name, NameMatch mode);

// The usage code of the variable `name` on the line; `found` receives the
// target variable for an assignment form, else the element read.
int UsageOf(vPhraseList& phrases, const std::string& name, Var** found);

// Exactly `x = k`: variable, " = ", variable whose head is the constant k.
bool IsVarOpConst(const vPhraseList& phrases, int32_t k);

// Exactly `x += 1` or `x -= 1` on a single-element variable: answers the
// expression operator kOpIncrement or kOpDecrement, else kOpNone.
int IsIncrement(const vPhraseList& phrases);

// `x = ` or `x.` goes: the first two phrases are removed.
void StripAssignPrefix(vPhraseList& phrases);

// Whether a called name is a constructor or a destructor, read from its
// qualified form ("A::A", "A::~A"); an unqualified name is compared with the
// class of `object` when one is given.
bool IsConstructorName(const std::string& called, const std::string& objectClass);
bool IsDestructorName(const std::string& called);

// Whether a call constructs or destroys an object: by its name (qualified, or
// compared with `objectClass`) or by the qualified name of the callee's
// symbol.
bool IsConstructorCall(const vCppFunctionCall& call, const std::string& objectClass = std::string());
bool IsDestructorCall(const vCppFunctionCall& call);

// The last component of a qualified class name, without template arguments.
std::string ClassShortName(const std::string& name);
// The short name of the class an object phrase stands for: its type (the
// printing hint first), or what that type points to; empty for no class.
std::string ObjectClassName(const vCppVariable& object);
