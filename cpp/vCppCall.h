// The C++ statement of a call: what the call compiler builds from a CALL or
// INLINE node and what prints as `callee(arguments)` (or `object->method(...)`).
// The result Var of a call that returns a value names this statement as its
// phrase source, so that the call prints where the value is used.
#pragma once

#include <cstdint>

#include "cpp/vCppExp.h"
#include "support/Array.h"
#include "vars/Var.h"
#include "vars/VarPhrase.h"

struct CppName;

class vCppCall : public vCppExp, public VarPhraseSource {
public:
    vCppCall(int32_t inlineId, CppName* callee, int32_t extra);
    ~vCppCall() override;

    void Emit(StatementList& lines) override;
    // The call expression (one function-call phrase) into Phrases.
    void BuildPhrases(int32_t flag) override;
    // A new list holding the call expression (what a use of the result prints).
    VarPhraseList* MakePhraseList() override;

    int32_t inlineId;          // 0 ordinary, 1 strlen .. 6 the debug break
    CppName* callee;           // not owned
    Var object;                // the object of a method call
    Var calleeValue;           // a called expression (call through a register)
    int32_t noName = 0;        // only the object (a function pointer) prints
    int32_t extra;             // found through a virtual-function or interface table
    int32_t hasResult = 0;     // returns a structure through a hidden pointer
    Var result;                // that structure
    int32_t resultToRegister = 0;
    int32_t resultRegister = 8;
    int32_t returns = 0;       // printed as `return call;` (a tail call)
    int32_t plusOne = 0;
    Array<Var*> arguments;     // owned
};
