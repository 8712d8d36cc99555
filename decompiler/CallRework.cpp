#include "decompiler/CallRework.h"

#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "names/CppName.h"

namespace {

bool IsEax(const host::op_t& op) { return op.type == host::o_reg && RegisterIndex(RegisterNumber(op)) == 0; }

bool AddressesThroughEax(const host::op_t& op) {
    bool memory = op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
    return memory && (RegisterIndex(BaseRegister(op)) == 0 || RegisterIndex(IndexRegister(op)) == 0);
}

// Instructions whose first operand is written without being read.
bool WritesFirstOperandOnly(uint16_t type) {
    return type == host::I_mov || type == host::I_movsx || type == host::I_movzx || type == host::I_lea ||
           type == host::I_pop || (type >= host::I_setl && type <= host::I_setz);
}

// 1 when the code after instruction `call` reads eax before writing it, 0
// when it writes it first or the straight run ends (a call, a jump) without
// a read. A return reads it when the function returns a value.
bool ResultIsRead(const vFunction& f, int32_t call) {
    for (size_t j = size_t(call) + 1; j < f.instructions.size(); ++j) {
        const Instruction& in = f.instructions[j];
        uint16_t type = in.itype();
        if (type == host::I_retn || type == host::I_retf)
            return f.prototype && f.prototype->HasReturnValue() == 1;
        if (type == host::I_call || type == host::I_callfi || type == host::I_callni) return false;
        if (type == host::I_cdq) return true;
        // xor eax, eax and sub eax, eax give 0 whatever eax held.
        if ((type == host::I_xor || type == host::I_sub) && in.opCount > 1 && IsEax(in.ops[0]) && IsEax(in.ops[1]))
            return false;
        bool written = false;
        for (int32_t k = 0; k < in.opCount; ++k) {
            if (AddressesThroughEax(in.ops[k])) return true;
            if (!IsEax(in.ops[k])) continue;
            if (k > 0 || !WritesFirstOperandOnly(type)) return true;
            written = true;
        }
        if (written) return false;
        if (type >= host::I_ja && type <= host::I_jmpshort) return false;
    }
    return false;
}

// The CALL node of the tree that the problem names, or null when it is gone.
vCall* CallOf(vFunction& f, const Problem& problem) {
    vCall* found = nullptr;
    WalkTree(&f.nodes, [&](int, NodeLink* link) {
        if (link->Node == problem.object && link->Node->Kind == kNodeCall) found = static_cast<vCall*>(link->Node);
    });
    return found;
}

}  // namespace

void ReworkCalls(vFunction& f) {
    for (const Problem& problem : f.problems) {
        if (problem.kind != kProblemCallRework) continue;
        vCall* call = CallOf(f, problem);
        if (!call || !call->Callee || !ResultIsRead(f, call->End)) continue;
        call->RetValue = 1;
        if (call->Callee->HasReturnValue() < 0) SetReturnInt(call->Callee);
    }
    DropCallReworks(f);
}

void DropCallReworks(vFunction& f) {
    for (int i = f.problems.Count() - 1; i >= 0; --i) {
        if (f.problems[i].kind == kProblemCallRework) f.problems.RemoveAtKeepOrder(i);
    }
}
