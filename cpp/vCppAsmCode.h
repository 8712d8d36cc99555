// One instruction (or label) of an inline-assembler block and the phrase
// that prints it: the mnemonic, tabs, and its operands, a memory operand as
// the variable it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cpp/vPhrase.h"
#include "ir/Instruction.h"
#include "vars/Var.h"

struct AsmEntry {
    std::optional<Instruction> instruction;  // none for a label entry
    Var var;            // the variable the memory operand stands for (empty: none)
    int32_t label = -1;  // a jump's target label, or the label of a label entry
};

class vCppAsmCode : public vPhrase {
public:
    explicit vCppAsmCode(AsmEntry entry) : vPhrase(kPhraseAsm), entry(std::move(entry)) {}

    std::string Text() override;
    int Prepare() override;
    int FindVariable(const std::string& name, Var** found) override;

    AsmEntry entry;
};
