/*
 * Forwards each operand-resolution query to the function pointer installed in gOperandHooks; when
 * that pointer is null, it returns a neutral answer instead: null, 0 or false, or nothing
 * recorded.
 */
#include "operands/OperandHooks.h"

namespace operands {

// All members start null, so every wrapper below answers as outside any function until a higher
// layer fills them.
OperandHooks gOperandHooks;

Var* RegisterChain(int32_t number) {
    return gOperandHooks.registerChain ? gOperandHooks.registerChain(number) : nullptr;
}

int32_t ThisAdjustment(const std::string& structureName) {
    return gOperandHooks.thisAdjustment ? gOperandHooks.thisAdjustment(structureName) : 0;
}

vSymType* CurrentThisType() { return gOperandHooks.thisType ? gOperandHooks.thisType() : nullptr; }

bool Compiling() { return gOperandHooks.compiling && gOperandHooks.compiling(); }

bool QuietResolution() { return gOperandHooks.quiet && gOperandHooks.quiet(); }

void RecordReference(uint32_t address) {
    if (gOperandHooks.recordReference) gOperandHooks.recordReference(address);
}

void ReportReplacedSymbol(const std::string& name) {
    if (gOperandHooks.replacedSymbol) gOperandHooks.replacedSymbol(name);
}

// A missing hook reads as "no such variable", the same false as a failed retype.
bool RetypeStackSlot(int32_t stackOffset, vSymType* type) {
    return gOperandHooks.retypeStackSlot && gOperandHooks.retypeStackSlot(stackOffset, type);
}

}  // namespace operands
