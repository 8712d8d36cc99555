#include "operands/ResolveOperand.h"

#include "operands/OperandHooks.h"

namespace operands {

// Registers and immediates only; memory operands give an empty leaf.
void ResolveOperand(Var& target, const host::op_t& op, int32_t addressing, int32_t wholeObject) {
    target.Reset();
    target.dataType = op.dtyp;
    switch (op.type) {
        case host::o_reg: {
            int32_t number = static_cast<int32_t>(op.reg) + (op.reg < 8 && op.dtyp == host::dt_dword ? 8 : 0);
            if (Var* chain = RegisterChain(number)) target = *chain;
            if (addressing) target.addressing = addressing;
            if (wholeObject) target.wholeObject = 1;
            break;
        }
        case host::o_imm:
            target.kind = kVarConstant;
            target.value = static_cast<int32_t>(op.value);
            target.addressing = addressing;
            target.wholeObject = wholeObject;
            break;
        default:
            break;
    }
}

}  // namespace operands
