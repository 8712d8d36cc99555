#include "decompiler/AsmFallback.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/InstructionText.h"
#include "ir/vSimpleNodes.h"
#include "messages/zMessage.h"

namespace {

bool gRunning = false;

// What an instruction does to the general registers (bits by register
// index, 0 eax .. 7 edi), the flags and the stack words it pushes and pops.
// Only register operands count: the registers inside a memory operand stay
// with the variable the operand stands for.
struct Effects {
    uint32_t reads = 0;
    uint32_t writes = 0;
    bool readsFlags = false;
    bool writesFlags = false;
    int pushes = 0;
    int pops = 0;
};

constexpr uint32_t kEax = 1u << 0, kEcx = 1u << 1, kEdx = 1u << 2, kEsi = 1u << 6, kEdi = 1u << 7;

uint32_t Bit(int32_t number) {
    int index = RegisterIndex(number);
    return index < 0 ? 0 : 1u << index;
}

bool IsCall(uint16_t itype) { return itype == host::I_call || itype == host::I_callfi || itype == host::I_callni; }

bool IsSet(uint16_t itype) {
    return std::strncmp(host::InsnMnemonic(itype), "set", 3) == 0;
}

class EffectsOf {
public:
    EffectsOf(const Instruction& in, bool framePointer) : in_(in) {
        Classify();
        // The stack pointer (and the frame pointer of a frame) belong to the
        // emulated stack, not to the values the run carries.
        uint32_t frame = Bit(kRegEsp) | (framePointer ? Bit(kRegEbp) : 0);
        e_.reads &= ~frame;
        e_.writes &= ~frame;
    }
    const Effects& Get() const { return e_; }

private:
    bool IsRegister(int k) const { return k < in_.opCount && RegisterIndex(RegisterNumber(in_.ops[k])) >= 0; }
    void Read(int k) {
        if (IsRegister(k)) e_.reads |= Bit(RegisterNumber(in_.ops[k]));
    }
    // A write of a part of a register keeps the rest of it: the part reads it too.
    void Write(int k, bool alsoReads) {
        if (!IsRegister(k)) return;
        int32_t number = RegisterNumber(in_.ops[k]);
        e_.writes |= Bit(number);
        if (alsoReads || number < 8 || number > 15) e_.reads |= Bit(number);
    }
    void ReadRest(int from) {
        for (int k = from; k < in_.opCount; ++k) Read(k);
    }
    bool SameRegisters() const { return IsRegister(0) && IsRegister(1) && RegisterNumber(in_.ops[0]) == RegisterNumber(in_.ops[1]); }

    void Classify() {
        uint16_t itype = in_.itype();
        if (in_.IsJump()) {
            e_.readsFlags = itype != host::I_jmp && itype != host::I_jmpfi && itype != host::I_jmpni;
            Read(0);
            return;
        }
        if (IsCall(itype)) {
            Read(0);
            e_.writes = kEax | kEcx | kEdx;
            e_.writesFlags = true;
            return;
        }
        if (IsSet(itype)) {
            Write(0, false);
            e_.readsFlags = true;
            return;
        }
        if (in_.IsFpu()) {
            if (itype == host::I_fnstsw) Write(0, false);
            return;
        }
        const char* mnemonic = host::InsnMnemonic(itype);
        switch (itype) {
            case host::I_mov: case host::I_movsx: case host::I_movzx: case host::I_lea:
                Write(0, false);
                ReadRest(1);
                return;
            case host::I_push:
                Read(0);
                e_.pushes = 1;
                return;
            case host::I_pop:
                Write(0, false);
                e_.pops = 1;
                return;
            case host::I_cmp: case host::I_test:
                ReadRest(0);
                e_.writesFlags = true;
                return;
            case host::I_xor: case host::I_sub: case host::I_sbb:
                e_.writesFlags = true;
                e_.readsFlags = itype == host::I_sbb;
                if (SameRegisters()) {  // the value does not depend on the register
                    Write(0, false);
                    return;
                }
                Write(0, true);
                ReadRest(1);
                return;
            case host::I_mul: case host::I_div: case host::I_idiv:
                ReadRest(0);
                e_.reads |= kEax | (itype == host::I_mul ? 0 : kEdx);
                e_.writes |= kEax | kEdx;
                e_.writesFlags = true;
                return;
            case host::I_imul:
                e_.writesFlags = true;
                if (in_.opCount == 1) {
                    Read(0);
                    e_.reads |= kEax;
                    e_.writes |= kEax | kEdx;
                } else {
                    Write(0, in_.opCount == 2);
                    ReadRest(1);
                }
                return;
            case host::I_cdq:
                e_.reads = kEax;
                e_.writes = kEdx;
                return;
            case host::I_leave: case host::I_nop: case host::I_cld: case host::I_int3:
            case host::I_retn: case host::I_retf:
                return;
            case host::I_movs: case host::I_stos: case host::I_cmps: case host::I_scas: case host::I_lods: {
                uint32_t registers = kEsi | kEdi | ((in_.insn.auxpref & (host::aux_rep | host::aux_repne)) ? kEcx : 0);
                e_.reads = registers | (itype == host::I_stos || itype == host::I_scas ? kEax : 0);
                e_.writes = registers | (itype == host::I_lods ? kEax : 0);
                e_.writesFlags = itype == host::I_cmps || itype == host::I_scas;
                return;
            }
            default:
                break;
        }
        // Anything else: the first operand is read and written, the others
        // read, the flags written (adc, sbb and the rotations through the
        // carry read them); an exchange writes both of its registers.
        e_.writesFlags = true;
        e_.readsFlags = itype == host::I_adc || std::strcmp(mnemonic, "rcl") == 0 || std::strcmp(mnemonic, "rcr") == 0;
        Write(0, true);
        ReadRest(1);
        if (std::strcmp(mnemonic, "xchg") == 0 || std::strcmp(mnemonic, "xadd") == 0) Write(1, true);
    }

    const Instruction& in_;
    Effects e_;
};

Effects Of(const vFunction& f, int32_t i) { return EffectsOf(f.instructions[size_t(i)], f.hasFramePointer).Get(); }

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
        if (!FindStart() || !FindEnd()) return Fail();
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
    // and of the values those producers use in turn: the last writer of each
    // register read, the instruction that set the flags an adc or sbb
    // carries on, the push that a pop takes back. The instructions passed
    // over lie inside the run too; their pops need their pushes.
    bool FindStart() {
        start_ = failing_;
        Effects failing = Of(f_, failing_);
        Needs needs{failing.reads, failing.readsFlags, failing.pops};
        int32_t lower = Lower();
        for (int32_t i = failing_ - 1; needs.Any(); --i) {
            if (i < lower || EndsLine(f_.instructions[size_t(i)])) return false;
            Effects e = Of(f_, i);
            bool pushed = needs.pops > 0 && e.pushes > 0;
            needs.pops = std::max(0, needs.pops - e.pushes) + e.pops;
            bool produces = (e.writes & needs.registers) != 0 || (needs.flags && e.writesFlags) || pushed;
            if (!produces) continue;
            needs.registers = (needs.registers & ~e.writes) | e.reads;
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

    void RemoveNodesFrom(int32_t first) {
        NodeLink* link = f_.nodes.Next;
        while (link) {
            NodeLink* next = link->Next;
            if (link->Node && link->Node->Start >= first) Remove(link);
            link = next;
        }
    }

    // A register an instruction wrote without the tracer following it holds
    // an unknown value afterwards.
    void Forget(int32_t i) {
        uint32_t writes = Of(f_, i).writes;
        for (int32_t index = 0; index < 8; ++index) {
            if (writes & (1u << index)) gRegisters.SetRegisterState(index + 8, kVarUnknown);
        }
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

bool RunAsmFallback(vFunction& function, int32_t failing) {
    if (gRunning || failing < 0 || failing >= int32_t(function.instructions.size())) return false;
    gRunning = true;
    bool done = Fallback(function, failing).Run();
    gRunning = false;
    return done;
}
