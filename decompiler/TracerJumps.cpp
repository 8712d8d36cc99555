// Jumps and returns: the IFELSE, JMP and RETURN nodes of the flat node list,
// the compare operands of conditional jumps, jump tables and jumps out of the
// function.
#include "decompiler/AsmFallback.h"
#include "decompiler/CallTracing.h"
#include "decompiler/Registers.h"
#include "decompiler/SwitchIdentification.h"
#include "decompiler/TracerSupport.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "messages/zMessage.h"

namespace tracer {

namespace {

// The flag slot a conditional jump tests; 0 for a jump without a rule.
int32_t TestedFlag(uint16_t itype) {
    switch (itype) {
        case host::I_jz:
        case host::I_jnz:
        case host::I_jle:
        case host::I_jbe:
        case host::I_jg:
            return kFlagZF;
        case host::I_jl:
        case host::I_jge:
        case host::I_js:
        case host::I_jns:
            return kFlagSF;
        case host::I_jb:
        case host::I_jnb:
        case host::I_ja:
            return kFlagCF;
        default:
            return 0;
    }
}

// The operands of the instruction that last set the flag the jump tests.
void CompareOperands(const Step& s, vIfElse& node) {
    int32_t flag = TestedFlag(s.in.itype());
    if (flag == 0) {
        gMessage.Message(kMsgWarn, std::string("IfElse: Instruction ") + host::InsnMnemonic(s.in.itype()) +
                                       " not found!");
        return;
    }
    gRegisters.GetFlagOperands(flag, 3, &node.CmpOperand1, &node.CmpOperand2);
}

}  // namespace

int TraceJump(Step& s) {
    if (s.compiling || AsmFallbackRunning()) return 0;
    const host::op_t& op = s.Op(0);
    if (op.type == host::o_mem && op.specflag1) {
        if (IdentifySwitch(s.f, op)) return 0;
        return Error("Jmpx: Can't create switch block!");
    }
    // Through memory, or out of the function: a tail call.
    if (IsMemoryOperand(op)) return TraceCallInstruction(s.f, s.in, true);
    int32_t target = size_t(s.at) < s.f.jumpMap.size() ? s.f.jumpMap[size_t(s.at)].target : -1;
    if (target < 0) return TraceCallInstruction(s.f, s.in, true);
    // The x87 stack holds values without names: one still held when a loop
    // jumps back is carried from one iteration to the next, which the value
    // model cannot express.
    if (target <= s.at && gFpu.depth > 0) return Error("Jump: Fpu value carried over a loop!");
    auto* node = new vIfElse(kNodeIfElse, s.f.blockStart, s.at, kAdjustNotStart);
    node->Jmp = target;
    if (s.in.itype() == host::I_jmp || s.in.itype() == host::I_jmpshort) node->Kind = kNodeJmp;
    else CompareOperands(s, *node);
    Append(&s.f.nodes, node);
    s.f.blockStart = s.at + 1;
    return 0;
}

int TraceReturn(Step& s) {
    if (s.compiling || s.f.IsCatchReturn(s.at) || AsmFallbackRunning()) return 0;
    EmulatedStack& stack = s.f.stack;
    Var* top = stack.Entry(stack.Depth() - 1);
    if (!top || top->kind != kEntryReturnAddress) return Error("Ret: Stack is incorrect!");
    Append(&s.f.nodes, new vReturn(s.f.blockStart, s.at, kAdjustNotStart));
    s.f.blockStart = s.at + 1;
    return 0;
}

}  // namespace tracer
