// The phrase of a variable expression: prints its Var in the type its context
// expects, behind an optional prefix (a cast). Until Prepare has brought the
// Var into agreement with that type, the text shows a copy agreed with it;
// the text is kept until Refresh or FindVariable drops it.
#pragma once

#include <cstdint>
#include <string>

#include "cpp/vPhrase.h"
#include "vars/Var.h"

class vPhraseList;

class vCppVariable : public vPhrase {
public:
    vCppVariable() : vPhrase(kPhraseVariable) {}
    // `typeHint`: the type the value is printed in (type, signature or owner,
    // parameter index); empty to print it as it is.
    explicit vCppVariable(const Var& var, const TypeRef& typeHint = {});
    // A named value of a variable kind (-6 a register, ...).
    vCppVariable(const std::string& name, int32_t kind, const TypeRef& typeHint = {});
    vCppVariable(int32_t constant, const TypeRef& typeHint = {});
    ~vCppVariable() override;

    std::string Text() override;
    void ToVar(Var& var) override;
    int Refresh() override;
    int Prepare() override;
    int SimplifyThis() override;
    int FindVariable(const std::string& name, Var** found) override;

    Var var;
    TypeRef typeHint;
    vPhraseList* prefix = nullptr;  // owned
    std::string buffer;
    int32_t agreed = 0;  // Prepare agreed the Var with the hint (and put the cast in the prefix)
    int32_t stale = 0;   // the text changed since the last Refresh (a found variable may be edited)
};

// The phrase list a chain element stands for, or null.
vPhraseList* PhraseListOf(Var& element);
