// The IF and ELSE of a block, and the IFDATA of a value.
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"
#include "ir/InstructionText.h"
#include "messages/zMessage.h"

// Builds IF, ELSE and IFDATA nodes in the flat node list. MakeIfElse looks at the node just before
// a conditional jump's target. When that node is not an unconditional jump, it wraps the range in
// an IF. Otherwise it turns the jump over an ELSE into the IF, adding a DUMMY and an ELSE, or it
// falls back to a GOTO. For a value, DummyToIfData replaces a node by an IFDATA whose data operand
// is the operand the last instruction writes, as chosen by DestinationOperand.
const host::op_t* DestinationOperand(const Instruction& instruction) {
    if (instruction.IsFpu()) {
        switch (instruction.itype()) {
        case host::I_fst:
        // fst and fstp write their second operand and fld its first; any other FPU instruction
        // warns and gives no operand.
        case host::I_fstp: return instruction.opCount > 1 ? &instruction.ops[1] : nullptr;
        case host::I_fld: return instruction.opCount > 0 ? &instruction.ops[0] : nullptr;
        default:
            gMessage.Message(kMsgWarn, "IfAssign: Unhandled instruction " + InstructionText(instruction));
            return nullptr;
        }
    }
    return instruction.opCount > 0 ? &instruction.ops[0] : nullptr;
}

vIfElse* DummyToIfData(vFunction& function, NodeLink* link) {
    const vBlock* block = link->Node;
    auto* data = new vIfElse(kNodeIfData, block->Start, block->End, kAdjustDone);
    InsertByStart(&function.nodes, data, block->Start);
    Remove(link);
    // The operand is read only when End indexes an existing instruction.
    if (data->End >= 0 && size_t(data->End) < function.instructions.size())
        data->DataOperand = DestinationOperand(function.instructions[size_t(data->End)]);
    return data;
}

vIfElse* MakeIfElse(vFunction& function, int32_t start, int32_t target, int32_t limit, int32_t* elseStart, bool data) {
    *elseStart = -1;
    if (target == 0) return nullptr;
    NodeLink* at = FindByStart(&function.nodes, target);
    NodeLink* before = at ? PrevLink(at) : nullptr;
    // When no node starts at the target, or nothing precedes it, no block is made.
    if (!before) return nullptr;
    vIfElse* block = nullptr;
    if (!IsKind(before, kNodeJmp)) {
        block = new vIfElse(kNodeIf, start, before->Node->End, kAdjustDone);
    } else {
        auto* jump = static_cast<vIfElse*>(before->Node);
        jump->Adjust = kAdjustDone;
        jump->Logic = kLogicNone;
        int leaves = 0;
        if (data) {
            jump->Kind = kNodeIfData;
            // The IFDATA takes the target node's place, the jump carries its operand, and no block
            // is returned.
            jump->DataOperand = DummyToIfData(function, at)->DataOperand;
            return nullptr;
        }
        // A limit of 0 accepts any landing. With a limit of 40, a jump to 45 fails this test and
        // becomes a GOTO below.
        if ((limit == 0 || jump->Jmp <= limit) && BlockTest(function, before, nullptr, &leaves, true, true) == 0 &&
            !JumpLeavesElse(before)) {
            // The jump over the ELSE keeps its instructions as a DUMMY and
            // becomes the IF, behind its body.
            InsertByStart(&function.nodes, new vDummy(jump->Start, jump->End, kAdjustDone), jump->Start);
            jump->Kind = kNodeIf;
            jump->Start = start;
            // The ELSE runs from the target up to the instruction before the jump's landing.
            InsertByStart(&function.nodes, new vIfElse(kNodeElse, target, jump->Jmp - 1, kAdjustDone), target);
            *elseStart = target;
            return jump;
        }
        MakeGoto(function, before, false);
        block = new vIfElse(kNodeIf, start, jump->End, kAdjustDone);
    }
    InsertByStart(&function.nodes, block, target);
    return block;
}
