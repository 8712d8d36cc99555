/*
 * Prints one instruction of an inline assembler block. A memory operand is replaced by its matched
 * variable, an in-block jump is aimed at its label, and implied operands are dropped. An entry
 * without an instruction prints as a label line. Prepare and FindVariable reach into the attached
 * variable.
 */
#include "cpp/vCppAsmCode.h"

#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "host/itype.h"
#include "ir/InstructionText.h"

namespace {

// Operands the assembler implies: the x87 top of stack, the dividend of a division.
bool IsImpliedOperand(const std::string& mnemonic, const std::string& operand) {
    // Any mnemonic starting with f implies st, and div and idiv imply eax.
    if (operand == "st" && !mnemonic.empty() && mnemonic.front() == 'f') return true;
    return operand == "eax" && (mnemonic == "div" || mnemonic == "idiv");
}

}  // namespace

std::string vCppAsmCode::Text() {
    if (!entry.instruction) return "label_" + std::to_string(entry.label) + ":";
    const Instruction& instruction = *entry.instruction;
    std::string mnemonic = host::InsnMnemonic(instruction.itype());
    std::string text = mnemonic + "\t";
    // Mnemonics shorter than five characters get a second tab, so operands line up.
    if (mnemonic.size() < 5) text += '\t';
    // A jump inside the block goes to its label; one that leaves the block
    // keeps its target address.
    if (instruction.IsJump() && entry.label >= 0) return text + "label_" + std::to_string(entry.label);
    bool separate = true;
    bool first = true;
    for (int i = 0; i < instruction.opCount && i < host::kMaxOperands; ++i) {
        const host::op_t& op = instruction.ops[i];
        if (op.type == host::o_void) break;
        // The variable's text replaces every memory operand whenever a variable is attached.
        std::string operand = IsMemoryOperand(op) && entry.var.state != kVarEmpty ? entry.var.Text()
                                                                                  : OperandText(op, false);
        if (IsImpliedOperand(mnemonic, operand)) {
            separate = false;
            continue;
        }
        if (!first && separate) text += ", ";
        text += operand;
        first = false;
    }
    return text;
}

int vCppAsmCode::Prepare() {
    if (!entry.instruction || entry.var.state == kVarEmpty) return 0;
    // Walks the chain of variables linked through next and prepares each one's phrase list. The
    // answer is always 0.
    for (Var* element = &entry.var; element; element = element->next)
        if (vPhraseList* list = PhraseListOf(*element)) list->PrepareAll();
    return 0;
}

int vCppAsmCode::FindVariable(const std::string& name, Var** found) {
    if (entry.var.state != kVarEmpty && entry.var.FindVariable(name, found)) return 1;
    *found = nullptr;
    return 0;
}
