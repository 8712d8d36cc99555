/*
 * Emulates the general registers, condition flags and x87 stack while the tracer walks a function,
 * holding the current values in gRegisters and gFpu. Register setters reduce every number through
 * RegisterIndex, so all widths of one register share a slot, and they log an (access state,
 * gCurrentInstruction) pair to that slot's history, which the register-history queries read later.
 * Flag slots keep the last setter's values and operands per flag bit. Save and restore calls push
 * and pop whole snapshots, so each restore takes back the most recent save.
 */
#include "decompiler/Registers.h"

#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "symbols/vSymType.h"

RegisterFile gRegisters;
FpuStack gFpu;

namespace {

// Bit i of each mask addresses slot i. The first mask holding the bit decides the mode, in the
// order set, clear, mode2, mode3. Example: set=4 and clear=5 make slot 2 mode 1 and slot 0 mode 0,
// and leave slots 1, 3 and 4 untouched.
template <size_t N>
void SetSlots(std::array<FlagSlot, N>& slots, int32_t set, int32_t clear, int32_t mode2, int32_t mode3,
              const Var* a, const Var* b, const host::op_t* op1, const host::op_t* op2) {
    for (size_t i = 0; i < N; ++i) {
        int32_t bit = int32_t(1) << i;
        FlagSlot& slot = slots[i];
        int32_t mode = (set & bit) ? 1 : (clear & bit) ? 0 : (mode2 & bit) ? 2 : (mode3 & bit) ? 3 : -1;
        if (mode < 0) continue;
        slot.mode = mode;
        // Mode 0 forgets the values and operands as well, so the slot holds nothing stale.
        if (mode == 0) {
            slot.A.Reset();
            slot.B.Reset();
            slot.op1 = slot.op2 = nullptr;
            continue;
        }
        if (a) slot.A = *a;
        else slot.A.Reset();
        if (b) slot.B = *b;
        else slot.B.Reset();
        slot.op1 = op1;
        slot.op2 = op2;
    }
}

// The slot of the lowest bit of `bit`, or null.
template <size_t N>
const FlagSlot* SlotOf(const std::array<FlagSlot, N>& slots, int32_t bit) {
    for (size_t i = 0; i < N; ++i) {
        if (bit & (int32_t(1) << i)) return &slots[i];
    }
    return nullptr;
}

template <size_t N>
bool FlagValues(const std::array<FlagSlot, N>& slots, int32_t bit, int32_t modes, Var* a, Var* b) {
    const FlagSlot* slot = SlotOf(slots, bit);
    // A slot matches only with a non-zero mode that shares a bit with `modes`. So modes=1 accepts
    // modes 1 and 3, and modes=2 accepts modes 2 and 3.
    bool matches = slot && slot->mode != 0 && (slot->mode & modes) != 0;
    // Outputs that are given are always written: a miss resets them instead of leaving the
    // caller's old values.
    if (a) {
        if (matches) *a = slot->A;
        else a->Reset();
    }
    if (b) {
        if (matches) *b = slot->B;
        else b->Reset();
    }
    return matches;
}

}  // namespace

int RegisterIndex(int32_t number) {
    // Example: 10 (edx) and 18 (a low byte) both give index 2, so they address the same Var and
    // the same history.
    if (number >= 0 && number < 8) return number;
    if (number >= 8 && number < 16) return number - 8;
    if (number >= 16 && number < 20) return number - 16;
    if (number >= 20 && number < 24) return number - 20;
    return -1;
}

Var* RegisterFile::Reg(int32_t number) {
    int index = RegisterIndex(number);
    return index < 0 ? nullptr : &regs[size_t(index)];
}

void RegisterFile::Record(int index, int32_t state) {
    // A number that is no general register has index -1, and nothing is logged for it.
    if (index < 0) return;
    // The pair is stamped with the instruction the trace is at, so every access logged while
    // tracing one instruction carries that instruction's index.
    history[size_t(index)].AddUnique(AccessEntry(state, gCurrentInstruction));
}

void RegisterFile::SetRegisterState(int32_t number, int32_t state) {
    Var* reg = Reg(number);
    if (!reg) return;
    reg->state = state;
    Record(RegisterIndex(number), state);
}

void RegisterFile::NameRegister(int32_t number, const std::string& name, int32_t kind) {
    Var* reg = Reg(number);
    if (!reg) return;
    reg->SetName(name, kind);
    reg->state = kVarSet;
    Record(RegisterIndex(number), reg->state);
}

void RegisterFile::SetRegister(const host::op_t& op, const Var& value, int32_t addressing, int32_t wholeObject) {
    int32_t number = RegisterNumber(op);
    SetRegister(number, value, addressing, wholeObject);
    Var* reg = Reg(number);
    // Only a smaller operand data type is taken, so a write through a narrow operand lowers the
    // register's type and a wide one never raises it.
    if (reg && op.dtyp < reg->dataType) reg->dataType = op.dtyp;
}

void RegisterFile::SetRegister(int32_t number, const Var& value, int32_t addressing, int32_t wholeObject) {
    Var* reg = Reg(number);
    if (!reg) return;
    // The value may be this register itself, so self-assignment is skipped.
    if (reg != &value) *reg = value;
    if (addressing != 0) reg->addressing = addressing;
    reg->wholeObject = wholeObject;
    // A value not marked as the whole object but typed as a structure or array is reduced, when a
    // hook is installed, to its first member or element zero. The array test reads Type() again
    // because the first hook may have changed it.
    if (!reg->wholeObject && reg->Type()) {
        bool reduced = false;
        if (reg->Type()->IsUDT() && gVarHooks.firstMember) {
            gVarHooks.firstMember(*reg);
            reduced = true;
        }
        if (reg->Type() && reg->Type()->IsArray() && gVarHooks.elementZero) {
            gVarHooks.elementZero(*reg);
            reduced = true;
        }
        if (reduced) reg->state = kVarSet;
    }
    // An empty value copied in still counts as set; other states such as built are kept.
    if (reg->state == kVarEmpty) reg->state = kVarSet;
    // The register holds a new value, whatever state the value had where it
    // came from: in the history this is a set.
    Record(RegisterIndex(number), kVarSet);
}

void RegisterFile::SetRegisterConstant(int32_t number, int32_t constant) {
    Var* reg = Reg(number);
    if (!reg) return;
    reg->SetConstant(constant);
    reg->state = kVarSet;
    Record(RegisterIndex(number), reg->state);
}

void RegisterFile::CopyRegister(const host::op_t& destination, int32_t source) {
    int32_t target = RegisterNumber(destination);
    Var* from = Reg(source);
    // Copying a register onto any width of itself is a no-op, since both numbers resolve to the
    // same Var, and nothing is logged.
    if (!from || !Reg(target) || Reg(target) == from) return;
    // The source's entry is logged before the destination's set, so within this instruction the
    // read comes first in the history.
    Record(RegisterIndex(source), from->state);
    SetRegister(destination, *from, 0, from->wholeObject);
}

void RegisterFile::MarkRegisterRead(int32_t number, bool read) {
    if (read) SetRegisterState(number, kVarMovedFrom);
}

void RegisterFile::Combine(int32_t number, int binary, int32_t constant) {
    Var* reg = Reg(number);
    if (!reg) return;
    // The value grows into an expression and is marked built, which the history queries count as a
    // use of the previous value.
    reg->Append(binary, constant);
    reg->state = kVarBuilt;
    Record(RegisterIndex(number), reg->state);
}

void RegisterFile::Combine(int32_t number, int binary, const Var& value) {
    Var* reg = Reg(number);
    if (!reg) return;
    reg->Append(binary, value);
    reg->state = kVarBuilt;
    Record(RegisterIndex(number), reg->state);
}

void RegisterFile::ClearRegisters() {
    for (size_t i = 0; i < regs.size(); ++i) {
        regs[i].Reset();
        // Names go with the values and histories are emptied, so a new trace starts with no
        // recorded accesses.
        regs[i].SetName("", kVarName);
        regs[i].state = kVarEmpty;
        history[i].Clear();
    }
    for (FlagSlot& slot : flags) slot = FlagSlot();
}

// Only the values are saved; histories and flags are left as they are across a restore.
void RegisterFile::SaveRegisters() { saved.push_back(regs); }

bool RegisterFile::RestoreRegisters() {
    if (saved.empty()) return false;
    regs = saved.back();
    saved.pop_back();
    return true;
}

void RegisterFile::RenameFlagValues(const Var& value, const Var& variable) {
    // An empty value is never matched, so empty slot values are not replaced.
    if (value.state == kVarEmpty) return;
    for (FlagSlot& slot : flags) {
        if (slot.A.state != kVarEmpty && slot.A.Equals(value)) slot.A = variable;
        if (slot.B.state != kVarEmpty && slot.B.Equals(value)) slot.B = variable;
    }
}

void RegisterFile::SetFlags(int32_t set, int32_t clear, int32_t mode2, int32_t mode3, const Var* a, const Var* b,
                             const host::op_t* op1, const host::op_t* op2) {
    SetSlots(flags, set, clear, mode2, mode3, a, b, op1, op2);
}

bool RegisterFile::GetFlagValues(int32_t bit, int32_t modes, Var* a, Var* b) const {
    return FlagValues(flags, bit, modes, a, b);
}

bool RegisterFile::GetFlagOperands(int32_t bit, int32_t modes, const host::op_t** op1,
                                    const host::op_t** op2) const {
    const FlagSlot* slot = SlotOf(flags, bit);
    // This uses the same matching rule as the flag values, and both operands are nulled on a miss.
    bool matches = slot && slot->mode != 0 && (slot->mode & modes) != 0;
    if (op1) *op1 = matches ? slot->op1 : nullptr;
    if (op2) *op2 = matches ? slot->op2 : nullptr;
    return matches;
}

void FpuStack::Push(const Var& value) {
    // On a full stack, depth drops to seven before the shift, so st(7) is overwritten and depth
    // ends at eight again.
    if (depth >= kDepth) {
        gMessage.Message(kMsgWarn, "FpuRegs: Stack is full, the deepest value is lost!");
        depth = kDepth - 1;
    }
    Var copy = value;  // the value may live on this stack
    // The shift runs from the bottom up, so each place is read before it is overwritten.
    for (int i = kDepth - 1; i > 0; --i) st[size_t(i)] = std::move(st[size_t(i - 1)]);
    st[0] = std::move(copy);
    ++depth;
}

const Var& FpuStack::Pop() {
    if (depth == 0) {
        gMessage.Message(kMsgWarn, "FpuRegs: Can't pop, stack is empty!");
        // The earlier popped value is answered unchanged.
        return lastPopped;
    }
    // The popped value is kept in lastPopped, so the returned reference stays valid until the next
    // pop replaces it.
    lastPopped = std::move(st[0]);
    for (int i = 0; i < kDepth - 1; ++i) st[size_t(i)] = std::move(st[size_t(i + 1)]);
    st[kDepth - 1].Reset();
    st[kDepth - 1] = Var();
    --depth;
    return lastPopped;
}

// Places at or below the current depth are answered too; only indices outside 0..7 give null.
Var* FpuStack::St(int i) { return i >= 0 && i < kDepth ? &st[size_t(i)] : nullptr; }

void FpuStack::Combine(int i, int binary, const Var& value) {
    if (Var* reg = St(i)) {
        reg->Append(binary, value);
        reg->state = kVarBuilt;
    }
}

void FpuStack::ClearFpu() {
    for (int i = 0; i < kDepth; ++i) st[size_t(i)] = Var();
    depth = 0;
    for (FlagSlot& slot : fpuFlags) slot = FlagSlot();
}

void FpuStack::SetFpuFlags(int32_t set, int32_t clear, int32_t mode2, int32_t mode3, const Var* a, const Var* b,
                            const host::op_t* op1, const host::op_t* op2) {
    SetSlots(fpuFlags, set, clear, mode2, mode3, a, b, op1, op2);
}

bool FpuStack::GetFpuFlags(int32_t bit, int32_t modes, Var* a, Var* b) const {
    return FlagValues(fpuFlags, bit, modes, a, b);
}

void FpuStack::SaveFpu() {
    SavedState state;
    state.depth = depth;
    // Only the live places 0..depth-1 are saved; a restore empties all places before refilling
    // them.
    for (int i = 0; i < depth; ++i) state.values.push_back(st[size_t(i)]);
    saved.push_back(std::move(state));
}

bool FpuStack::RestoreFpu() {
    if (saved.empty()) return false;
    for (int i = 0; i < kDepth; ++i) st[size_t(i)] = Var();
    SavedState& state = saved.back();
    for (int i = 0; i < state.depth && i < kDepth; ++i) st[size_t(i)] = state.values[size_t(i)];
    depth = state.depth;
    saved.pop_back();
    return true;
}
