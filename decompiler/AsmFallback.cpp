#include "decompiler/AsmFallback.h"

#include <algorithm>
#include <string>

#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/TracerSupport.h"
#include "decompiler/vFunction.h"
#include "host/segment.h"
#include "ir/InstructionText.h"
#include "ir/vSimpleNodes.h"
#include "messages/zMessage.h"
#include "operands/OperandFacts.h"

namespace {

bool gRunning = false;

bool InSegment(uint32_t address, const char* name) {
    const host::segment_t* segment = host::getseg(address);
    return segment && segment->name == name;
}

// The general registers (as Effects bits) of the addresses the lines of a
// run show as they are.
uint32_t AddressRegisters(const vFunction& f, const Instruction& in) {
    uint32_t registers = 0;
    for (int k = 0; k < in.opCount; ++k) {
        const host::op_t& op = in.ops[k];
        if (!IsMemoryOperand(op) || tracer::IsFrameSlot(op, f.hasFramePointer) || ShowsOperandVariable(op)) continue;
        for (int reg : {BaseRegister(op), IndexRegister(op)}) {
            if (reg >= kRegEax && reg <= kRegEdi && reg != kRegEsp) registers |= 1u << (reg - kRegEax);
        }
    }
    return registers;
}

// What instruction i does to the run's values; the registers of an address
// shown as it is count as read.
Effects Of(const vFunction& f, int32_t i) {
    const Instruction& in = f.instructions[size_t(i)];
    Effects effects = EffectsOf(in, f.hasFramePointer);
    effects.reads |= AddressRegisters(f, in);
    return effects;
}

// A jump out of the straight line or a return: the run never grows over it
// backwards, and ends before it forwards.
bool EndsLine(const Instruction& in) { return in.IsUnconditionalTransfer(); }

// The values the run still needs from before it.
struct Needs {
    uint32_t registers = 0;
    bool flags = false;
    int pops = 0;  // pops not matched by a push inside the run

    bool Any() const { return registers != 0 || flags || pops > 0; }
};

class Fallback {
public:
    Fallback(vFunction& f, int32_t failing) : f_(f), failing_(failing), count_(int32_t(f.instructions.size())) {}

    bool Run() {
        if (!FindStart() || !FindEnd() || !SelfContained()) return Fail();
        RemoveNodesFrom(start_);
        if (!TraceRest()) return false;
        RemoveNodesFrom(start_);
        InsertByStart(&f_.nodes, new vAsm(start_, end_, kAdjustDone), start_);
        f_.blockStart = end_ + 1;
        gCurrentInstruction = end_;
        return true;
    }

private:
    // The first instruction the run may include: the one after the prolog.
    int32_t Lower() const {
        NodeLink* first = f_.nodes.Next;
        return first && first->Node && first->Node->Kind == kNodeProlog ? first->Node->End + 1 : 0;
    }

    // Backwards: the producers of the values the failing instruction uses,
    // the last writer of each register read, the instruction that set the
    // flags an adc or sbb carries on, the push that a pop takes back. Every
    // instruction passed over lies inside the run as well, so the values it
    // uses are needed in turn, and its pops need their pushes. A pushed
    // register only travels through the stack (the address of a pushed
    // operand is needed): its pop inside the run gives it back, and a push
    // not popped inside the run fails the run's end. A register written in
    // part that nothing in the run reads needs no value before the run.
    bool FindStart() {
        start_ = failing_;
        Effects failing = Of(f_, failing_);
        Needs needs{failing.reads, failing.readsFlags, failing.pops};
        int32_t lower = Lower();
        for (int32_t i = failing_ - 1; needs.Any(); --i) {
            const Instruction& passed = f_.instructions[size_t(i)];
            // The x87 register stack is no value the walk follows: a run
            // holding an x87 instruction would take it from outside.
            if (i < lower || EndsLine(passed) || passed.IsFpu()) return false;
            Effects e = Of(f_, i);
            needs.pops = std::max(0, needs.pops - e.pushes) + e.pops;
            uint32_t reads = e.pushes > 0 ? AddressRegisters(f_, passed) : e.reads;
            reads &= ~(e.partial & ~needs.registers);
            needs.registers = (needs.registers & ~e.writes) | reads;
            needs.flags = (needs.flags && !e.writesFlags) || e.readsFlags;
            start_ = i;
        }
        // A node that begins before the run and reaches into it joins it.
        NodeLink* insert = nullptr;
        NodeLink* containing = FindContaining(&f_.nodes, start_, &insert);
        if (containing && containing->Node->Start < start_) {
            if (containing->Node->Kind == kNodeProlog) return false;
            start_ = containing->Node->Start;
        }
        return true;
    }

    // Forwards: the consumers of the values produced inside the run, and
    // of the values those consumers produce in turn, up to the next jump,
    // return or call; then the branches right after the run that jump back
    // into it.
    bool FindEnd() {
        uint32_t live = 0;
        bool liveFlags = false;
        int openPushes = 0;  // pushes of the run that need their pops after it
        for (int32_t i = start_; i <= failing_; ++i) {
            Effects e = Of(f_, i);
            live |= e.writes;
            liveFlags = liveFlags || e.writesFlags;
            openPushes = openPushes + e.pushes - std::min(openPushes, e.pops);
        }
        end_ = failing_;
        int laterPushes = 0;  // pushes after the run's current end
        for (int32_t i = failing_ + 1; i < count_ && (live != 0 || liveFlags || openPushes > 0); ++i) {
            const Instruction& in = f_.instructions[size_t(i)];
            // A call makes its own node over its argument pushes.
            if (in.IsJump() || EndsLine(in) || in.IsCall()) break;
            Effects e = Of(f_, i);
            int laterPops = std::min(laterPushes, e.pops);
            int runPops = std::min(openPushes, e.pops - laterPops);
            laterPushes = laterPushes - laterPops + e.pushes;
            bool consumes = (e.reads & live) != 0 || (liveFlags && e.readsFlags) || runPops > 0;
            if (consumes) {
                end_ = i;
                live |= e.writes;
                liveFlags = liveFlags || e.writesFlags;
                openPushes -= runPops;
                laterPushes = 0;  // inside the run now
            } else {
                live &= ~e.writes;
                liveFlags = liveFlags && !e.writesFlags;
            }
        }
        if (openPushes > 0) return false;
        while (end_ + 1 < count_) {
            const Instruction& next = f_.instructions[size_t(end_ + 1)];
            int32_t target = size_t(end_ + 1) < f_.jumpMap.size() ? f_.jumpMap[size_t(end_ + 1)].target : -1;
            if (!next.IsJump() || target < start_ || target > end_) break;
            ++end_;
        }
        return true;
    }

    // The instructions after the failing one that the run took in take
    // their values from inside it too (the branches that close it only
    // test its flags), and none works on the x87 register stack.
    bool SelfContained() const {
        uint32_t written = 0;
        bool flagsWritten = false;
        for (int32_t i = start_; i <= end_; ++i) {
            const Instruction& in = f_.instructions[size_t(i)];
            Effects e = Of(f_, i);
            if (i > failing_ && !in.IsJump()) {
                if (in.IsFpu()) return false;
                uint32_t reads = e.pushes > 0 ? AddressRegisters(f_, in) : e.reads & ~e.partial;
                if ((reads & ~written) != 0 || (e.readsFlags && !flagsWritten)) return false;
            }
            written |= e.writes & ~e.partial;
            flagsWritten = flagsWritten || e.writesFlags;
        }
        return true;
    }

    void RemoveNodesFrom(int32_t first) {
        NodeLink* link = f_.nodes.Next;
        while (link) {
            NodeLink* next = link->Next;
            if (link->Node && link->Node->Start >= first) Remove(link);
            link = next;
        }
    }

    // A register an instruction wrote without the tracer following it holds
    // an unknown value afterwards; flags it wrote compare nothing known.
    void Forget(int32_t i) {
        Effects e = Of(f_, i);
        for (int32_t index = 0; index < 8; ++index) {
            if (e.writes & (1u << index)) gRegisters.SetRegisterState(index + 8, kVarUnknown);
        }
        if (e.writesFlags) gRegisters.SetFlags(0, 31, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }

    bool TraceRest() {
        if (failing_ != f_.fallbackAt) Forget(failing_);
        for (int32_t i = failing_ + 1; i <= end_; ++i) {
            gCurrentInstruction = i;
            if (!IsTracedKind(f_.instructions[size_t(i)].itype())) {
                PrepareStep(f_, i);
                Forget(i);
                continue;
            }
            int result = TraceStep(f_, i);
            if (result < 0) {
                gCurrentInstruction = end_;
                f_.failed = true;
                return false;
            }
            if (result == 1) Forget(i);
        }
        return true;
    }

    bool Fail() {
        gMessage.Message(kMsgError, "InlineAsm: Can't create asm block, instr - " +
                                        InstructionText(f_.instructions[size_t(failing_)]));
        return false;
    }

    vFunction& f_;
    int32_t failing_;
    int32_t count_;
    int32_t start_ = 0;
    int32_t end_ = 0;
};

}  // namespace

bool AsmFallbackRunning() { return gRunning; }

bool ShowsOperandVariable(const host::op_t& op) {
    bool direct = op.type == host::o_mem && !op.specflag1;
    bool data = (op.type == host::o_mem || op.type == host::o_displ) &&
                (InSegment(op.addr, ".rdata") || InSegment(op.addr, ".data"));
    bool code = op.type == host::o_mem && InSegment(op.addr, ".text");
    return direct || data || code;
}

bool RunAsmFallback(vFunction& function, int32_t failing) {
    if (gRunning || failing < 0 || failing >= int32_t(function.instructions.size())) return false;
    gRunning = true;
    bool done = Fallback(function, failing).Run();
    gRunning = false;
    return done;
}
