/*
 * Recognises the instruction patterns that build a stack frame at the start of a function and
 * turns them into vProlog nodes. Dispatch picks a recogniser from instruction 0. Each recogniser
 * traces the instructions it consumes with TraceOne, so the emulated stack reflects them, and
 * moves the shared gCurrentInstruction past its pattern. Continue then tries a following pattern,
 * which is hung on the outer node as InnerProlog. Only the outermost node is appended to the
 * function's nodes; on failure Fail reports the error and deletes the node it owns.
 */
#include "decompiler/Prolog.h"

#include <functional>

#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "ir/vProlog.h"
#include "host/itype.h"
#include "host/names.h"

namespace {

using host::op_t;

// FrameData gets this value when the push of an immediate that should carry it is not found.
constexpr uint32_t kNoImmediate = 0xFEEEFEEEu;

bool IsCall(const Instruction& in) {
    return in.itype() == host::I_call || in.itype() == host::I_callfi || in.itype() == host::I_callni;
}

// The operand count is checked first, so an instruction with fewer operands never matches and no
// unused operand slot is read.
bool IsReg(const Instruction& in, int index, int32_t number) {
    return in.opCount > index && RegisterNumber(in.ops[index]) == number;
}

bool IsImm(const Instruction& in, int index) { return in.opCount > index && in.ops[index].type == host::o_imm; }

bool IsPushImm(const Instruction& in, uint32_t value) {
    return in.itype() == host::I_push && IsImm(in, 0) && in.ops[0].value == value;
}

// A push the prolog may take as a saved word: a push of memory (an argument
// read through the frame just built) belongs to the body's first call.
bool IsSavedWordPush(const Instruction& in) {
    // A push with no operands still counts as a saved word; only a memory operand excludes it.
    return in.itype() == host::I_push && !(in.opCount > 0 && IsMemoryOperand(in.ops[0]));
}

// push eax or push ecx: a register whose value at the entry means nothing,
// pushed to reserve a word of the frame.
bool IsReservingPush(const Instruction& in) {
    return in.itype() == host::I_push && (IsReg(in, 0, kRegEax) || IsReg(in, 0, kRegEcx));
}

bool IsSubEspImm(const Instruction& in) {
    return in.itype() == host::I_sub && IsReg(in, 0, kRegEsp) && IsImm(in, 1);
}

bool IsMovEaxImm(const Instruction& in) {
    return in.itype() == host::I_mov && IsReg(in, 0, kRegEax) && IsImm(in, 1);
}

// Only memory operand types count, so a register or immediate operand never matches whatever its
// segreg holds.
bool UsesSegment(const op_t& op, uint16_t segment) {
    bool memory = op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
    return memory && op.segreg() == segment;
}

// The host's name of a call's code target; empty for an indirect call.
std::string CallTargetName(const Instruction& in) {
    // Only direct near or far targets have an address to name, so indirect calls give an empty
    // string.
    if (!IsCall(in) || in.opCount < 1) return {};
    const op_t& target = in.ops[0];
    if (target.type != host::o_near && target.type != host::o_far) return {};
    return host::GetName(target.addr);
}

// Keeps only the function; the position lives in gCurrentInstruction, which the tracer reads, so
// every move of Current() changes what TraceOne traces.
class Recogniser {
public:
    explicit Recogniser(vFunction& f) : f(f) {}

    int Dispatch();
    bool PrologReg(vProlog* outer);
    bool PrologSP(vProlog* outer, int32_t slots);
    bool PrologEBP();
    bool PrologSEH(vProlog* outer, int variant);
    bool PrologEH(vProlog* outer);

private:
    vFunction& f;

    int32_t Count() const { return int32_t(f.instructions.size()); }
    int32_t& Current() { return gCurrentInstruction; }
    bool AtEnd() { return Current() >= Count(); }
    const Instruction& Insn() { return f.instructions[size_t(Current())]; }
    // Null when the current instruction is the last one.
    const Instruction* Next() {
        return Current() + 1 < Count() ? &f.instructions[size_t(Current() + 1)] : nullptr;
    }
    // Traces the current instruction; false once the trace failed.
    bool Trace() {
        TraceOne(f);
        return !f.failed;
    }

    // Moves to the next instruction and traces it until one matches; null at
    // the end of the function (or when tracing failed).
    const Instruction* Advance(const std::function<bool(const Instruction&)>& match) {
        // Pre-increments because the current instruction is taken as already traced; every
        // instruction passed over is traced, so the stack has seen everything up to and including
        // the match.
        while (++Current() < Count()) {
            if (!Trace()) return nullptr;
            if (match(Insn())) return &Insn();
        }
        return nullptr;
    }
    const Instruction* AdvanceToType(uint16_t itype, uint8_t type, int index) {
        return Advance([&](const Instruction& in) {
            return in.itype() == itype && in.opCount > index && in.ops[index].type == type;
        });
    }
    const Instruction* AdvanceToImm(uint16_t itype, uint32_t value, int index) {
        return Advance([&](const Instruction& in) {
            return in.itype() == itype && IsImm(in, index) && in.ops[index].value == value;
        });
    }
    const Instruction* AdvanceToReg(uint16_t itype, int32_t reg, int index) {
        return Advance([&](const Instruction& in) { return in.itype() == itype && IsReg(in, index, reg); });
    }
    const Instruction* AdvanceToRegReg(uint16_t itype, int32_t reg1, int index1, int32_t reg2, int index2) {
        return Advance([&](const Instruction& in) {
            return in.itype() == itype && IsReg(in, index1, reg1) && IsReg(in, index2, reg2);
        });
    }
    const Instruction* AdvanceToRegSeg(uint16_t itype, int32_t reg, int index, uint16_t segment, int segIndex) {
        return Advance([&](const Instruction& in) {
            return in.itype() == itype && IsReg(in, index, reg) && in.opCount > segIndex &&
                   UsesSegment(in.ops[segIndex], segment);
        });
    }

    // The index of the first instruction after `from` that matches, -1 when none.
    int32_t Find(int32_t from, const std::function<bool(const Instruction&)>& match) const {
        // With a negative `from` the first index is below 1 and the loop ends at once, so nothing
        // is found. Find neither traces nor moves the current instruction.
        for (int32_t i = from + 1; i >= 1 && i < Count(); ++i) {
            if (match(f.instructions[size_t(i)])) return i;
        }
        return -1;
    }
    // Whether the instructions of an exception registration follow the current one.
    bool RegistrationFollows(int variant) const {
        auto pushImm = [](const Instruction& in) { return in.itype() == host::I_push && IsImm(in, 0); };
        auto pushMinusOne = [](const Instruction& in) { return IsPushImm(in, 0xFFFFFFFFu); };
        auto movEaxFs = [](const Instruction& in) {
            return in.itype() == host::I_mov && IsReg(in, 0, kRegEax) && in.opCount > 1 &&
                   UsesSegment(in.ops[1], host::R_fs);
        };
        auto pushEax = [](const Instruction& in) { return in.itype() == host::I_push && IsReg(in, 0, kRegEax); };
        // Variant 0 needs a push of an immediate, then a load of eax from fs memory, then push
        // eax; variant 1 needs push -1, a push of an immediate, then push eax. Each search starts
        // after the previous match, so the order matters but other instructions may lie between,
        // up to the end of the function.
        int32_t at = Find(gCurrentInstruction, variant == 0 ? std::function<bool(const Instruction&)>(pushImm)
                                                             : std::function<bool(const Instruction&)>(pushMinusOne));
        if (at >= 0) at = Find(at, variant == 0 ? std::function<bool(const Instruction&)>(movEaxFs)
                                                : std::function<bool(const Instruction&)>(pushImm));
        if (at >= 0) at = Find(at, pushEax);
        return at >= 0;
    }

    bool FindStackAllocation(int32_t* slots);
    // After a frame pattern: an allocation, saved registers, or nothing more.
    bool Continue(vProlog* node, bool allowSeh);
    // A nested prolog is only linked from its outer node; the outermost one alone enters the node
    // list and gets ResetFrame.
    void Finish(vProlog* outer, vProlog* node) {
        if (outer) {
            outer->InnerProlog = node;
            return;
        }
        Append(&f.nodes, node);
        node->ResetFrame = 1;
    }
    bool Fail(vProlog* node, const char* message) {
        gMessage.Message(kMsgError, message);
        delete node;
        return false;
    }
};

// Three shapes succeed. If sub esp, imm is current, nothing moves and nothing is traced, so
// PrologSP traces it. If it is next, the current instruction is traced and passed. If mov eax, imm
// is followed by a call to __chkstk, the position moves to the call untraced and slots is the byte
// count over 4, e.g. mov eax, 0x1000 gives 4096 / 4 = 1024 slots.
bool Recogniser::FindStackAllocation(int32_t* slots) {
    *slots = 0;
    int32_t c = Current();
    if (IsSubEspImm(Insn())) return true;
    if (c + 1 >= Count()) return false;
    const Instruction& next = f.instructions[size_t(c) + 1];
    if (IsSubEspImm(next)) {
        // The instruction passed over (a register saved before the
        // allocation) moves the stack too: trace it like every search does.
        if (!Trace()) return false;
        Current() = c + 1;
        return true;
    }
    Current() = c + 1;
    const Instruction& mov = f.instructions[size_t(c)];
    if (IsCall(next) && IsMovEaxImm(mov) && CallTargetName(next) == "__chkstk") {
        *slots = int32_t(mov.ops[1].value / 4);
        return true;
    }
    // Undoes the tentative move at 328 so Continue can still try register saves at the same
    // instruction.
    Current() = c;
    return false;
}

bool Recogniser::Continue(vProlog* node, bool allowSeh) {
    // Running out of instructions after a pattern is no failure here; PrologReg reports it itself.
    if (AtEnd()) return true;
    if (allowSeh && IsPushImm(Insn(), 0xFFFFFFFFu)) return PrologSEH(node, 0);
    int32_t slots = 0;
    if (FindStackAllocation(&slots)) return PrologSP(node, slots);
    if (IsSavedWordPush(Insn())) return PrologReg(node);
    return true;
}

bool Recogniser::PrologReg(vProlog* outer) {
    if (!Trace()) return false;
    // An ecx push as the first save, with no local records yet, closes the local area at that
    // word.
    if (IsReg(Insn(), 0, kRegEcx) && f.stack.localRecords.empty()) f.stack.CloseLocalArea(true);
    auto* node = new vProlog(kPrologReg, Current());
    ++Current();
    while (!AtEnd() && IsSavedWordPush(Insn())) {
        const bool reserving = IsReservingPush(Insn());
        if (!Trace()) {
            delete node;
            return false;
        }
        ++Current();
        // clang reserves the one word of a small frame after the register
        // saves, with the last push of the run.
        if (reserving && f.hasFramePointer && f.stack.localRecords.empty() &&
            (AtEnd() || !IsSavedWordPush(Insn())))
            f.stack.CloseLocalArea(true);
    }
    // Saves that run to the end of the function leave no body, so this fails.
    if (AtEnd()) return Fail(node, "PrologReg: Unexpected end fuction!");
    // End is the last push of the run, one before the new current instruction.
    node->End = Current() - 1;
    Finish(outer, node);
    return true;
}

bool Recogniser::PrologSP(vProlog* outer, int32_t slots) {
    if (slots != 0) {
        // The __chkstk form is not traced: ReserveSlots makes room for the allocation directly.
        if (!f.stack.ReserveSlots(slots)) return false;
    } else if (!Trace()) {
        return false;
    }
    f.stack.CloseLocalArea(true);
    auto* node = new vProlog(kPrologSP, Current());
    node->Allocation = slots;
    // With the __chkstk form the current instruction is the call, so Start goes back one to
    // include the mov eax.
    if (slots != 0) node->Start = Current() - 1;
    node->End = Current();
    ++Current();
    if (!AtEnd() && IsSavedWordPush(Insn()) && !PrologReg(node)) {
        return Fail(node, "PrologSP: Unknown type!");
    }
    Finish(outer, node);
    return true;
}

bool Recogniser::PrologEBP() {
    // Fewer than three instructions is reported as a failure, unlike PrologEH, which returns
    // success.
    if (Count() < 3) {
        gMessage.Message(kMsgError, "PrologEBP: Unknown size!");
        return false;
    }
    int32_t start = Current();
    if (!Trace()) return false;
    f.hasFramePointer = true;
    auto* node = new vProlog(kPrologEBP, start);
    if (!AdvanceToRegReg(host::I_mov, kRegEbp, 0, kRegEsp, 1)) {
        delete node;
        if (f.failed) return false;
        // ebp is saved but never made the frame pointer: it is an ordinary
        // register of an optimised function, and the pushes are register saves.
        f.hasFramePointer = false;
        // Tracing state is reset and instruction `start` is handled again as a plain register
        // save, so the search's trace is discarded.
        if (!f.PrepareTrace()) return false;
        // The search traced the body: its nodes go, the body is traced again.
        DestroyTree(&f.nodes);
        f.blockStart = 0;
        Current() = start;
        return PrologReg(nullptr);
    }
    node->End = Current();
    ++Current();
    // The frame base is the slot that push ebp just filled.
    f.stack.frameBase = f.stack.Depth() - 1;
    f.stack.framePointer = 1;
    // Only after a frame pointer may an exception registration follow (allowSeh).
    if (!Continue(node, true)) return Fail(node, "PrologEBP: Unknown type!");
    Finish(nullptr, node);
    return true;
}

bool Recogniser::PrologSEH(vProlog* outer, int variant) {
    if (Count() < 6) {
        gMessage.Message(kMsgError, "PrologSEH: Unknown size!");
        return false;
    }
    // Variant 0 is entered at push -1; variant 1 at mov eax, fs:[...]. Without a registration,
    // variant 1 succeeds with no node and leaves the mov as the body's first instruction.
    if (!RegistrationFollows(variant)) {
        // No registration follows: after push -1 the pushes only save values.
        return variant == 0 ? PrologReg(outer) : true;
    }
    // Without a frame pointer the frame base is the current stack top and framePointer is 0,
    // unlike the ebp case.
    if (!f.hasFramePointer) {
        f.stack.frameBase = f.stack.Depth() - 1;
        f.stack.framePointer = 0;
    }
    if (!Trace()) return false;
    auto* node = new vProlog(kPrologSEH, Current());
    const Instruction* found = nullptr;
    if (variant == 0) {
        found = AdvanceToType(host::I_push, host::o_imm, 0);
        node->FrameData = found ? found->ops[0].value : kNoImmediate;
        if (found) found = AdvanceToRegSeg(host::I_mov, kRegEax, 0, host::R_fs, 1);
    } else {
        found = AdvanceToImm(host::I_push, 0xFFFFFFFFu, 0);
        if (found) found = AdvanceToType(host::I_push, host::o_imm, 0);
        node->FrameData = found ? found->ops[0].value : kNoImmediate;
    }
    if (found) {
        // The pushed FrameData value is taken out of the callees list.
        f.callees.Remove(node->FrameData);
        found = AdvanceToReg(host::I_push, kRegEax, 0);
    }
    if (!found) return Fail(node, "PrologSEH: Unknown type!");
    const Instruction* next = Next();
    // An optional mov fs:[...], esp right after push eax is taken into the node.
    if (next && next->itype() == host::I_mov && next->opCount > 1 && UsesSegment(next->ops[0], host::R_fs) &&
        IsReg(*next, 1, kRegEsp)) {
        ++Current();
        if (!Trace()) return Fail(node, "PrologSEH: Unknown type!");
    }
    node->End = Current();
    ++Current();
    if (!Continue(node, false)) return Fail(node, "PrologSEH: Unknown type!");
    Finish(outer, node);
    f.ehProlog = node;
    return true;
}

bool Recogniser::PrologEH(vProlog* outer) {
    // Too short for mov eax, imm plus a call: no prolog, which is no failure.
    if (Count() < 3) return true;
    int32_t start = Current();
    // The pattern is checked before anything is traced, so that a function
    // that only looks like it is traced from its start as usual.
    const Instruction* call = Next();
    if (!IsMovEaxImm(Insn()) || !call || CallTargetName(*call) != "__EH_prolog") return true;
    uint32_t frameData = Insn().ops[1].value;
    if (!Trace()) return false;
    auto* node = new vProlog(kPrologEH, start);
    ++Current();
    if (!Trace()) {
        delete node;
        return false;
    }
    // All callees and nodes recorded by tracing the mov and the call are dropped, as the prolog
    // starts at instruction 0.
    f.callees.Clear();
    DestroyTree(&f.nodes);
    node->FrameData = frameData;
    f.hasFramePointer = true;
    // The frame built by the called routine is modelled by pushing a named ebp slot, which becomes
    // the frame base, then three named words; any failed push fails the prolog.
    bool pushed = f.stack.PushNamed("ebp", kVarName);
    f.stack.frameBase = f.stack.Depth() - 1;
    f.stack.framePointer = 1;
    for (const char* name : {"__$Var4", "__$Var8", "__$VarC"}) pushed = pushed && f.stack.PushNamed(name, kVarName);
    if (!pushed) {
        delete node;
        return false;
    }
    node->End = Current();
    ++Current();
    if (!Continue(node, false)) return Fail(node, "PrologEH: Unknown type!");
    Finish(outer, node);
    f.ehProlog = node;
    return true;
}

int Recogniser::Dispatch() {
    f.hasFramePointer = false;
    Current() = 0;
    // An empty function has no prolog and counts as success.
    if (Count() == 0) return 1;
    const Instruction& first = Insn();
    switch (first.itype()) {
        case host::I_push:
            if (IsReg(first, 0, kRegEbp)) return PrologEBP();
            if (IsPushImm(first, 0xFFFFFFFFu)) return PrologSEH(nullptr, 0);
            // A first push of memory starts no prolog; 1 is returned with the position still at 0.
            return IsSavedWordPush(first) ? PrologReg(nullptr) : 1;
        case host::I_sub:
            return IsSubEspImm(first) ? PrologSP(nullptr, 0) : 1;
        case host::I_mov:
            // Every recogniser returns bool, so the int here is 1 for success or no prolog and 0
            // for failure.
            if (!IsReg(first, 0, kRegEax) || first.opCount < 2) return 1;
            if (UsesSegment(first.ops[1], host::R_fs)) return PrologSEH(nullptr, 1);
            if (IsImm(first, 1)) return PrologEH(nullptr);
            return 1;
        default:
            return 1;
    }
}

}  // namespace

// A fresh Recogniser for each function; the position is reset to 0 in Dispatch.
int RecogniseProlog(vFunction& function) { return Recogniser(function).Dispatch(); }

void SettlePrologEnd(vFunction& function) {
    NodeLink* first = function.nodes.Next;
    // Only a prolog that is the first node is considered; otherwise nothing changes.
    if (!first || !first->Node || first->Node->Kind != kNodeProlog) return;
    auto* prolog = static_cast<vProlog*>(first->Node);
    int32_t end = prolog->End;
    // For example, ends of 0, 3 and 5 along the chain all become 5.
    for (vProlog* inner = prolog->InnerProlog; inner; inner = inner->InnerProlog) end = inner->End;
    for (vProlog* p = prolog; p; p = p->InnerProlog) p->End = end;
}
