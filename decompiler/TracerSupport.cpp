#include "decompiler/TracerSupport.h"

#include <algorithm>
#include <memory>

#include "decompiler/Registers.h"
#include "ir/InstructionText.h"
#include "messages/zMessage.h"
#include "operands/ApplyOperation.h"
#include "operands/ResolveOperand.h"
#include "symbols/vSymType.h"

namespace tracer {

namespace {

Var gScratch;

// The slot offset of a stack-based operand and whether it is esp based.
int32_t SlotOffset(const host::op_t& op, bool* stackPointerBased) {
    *stackPointerBased = BaseRegister(op) == kRegEsp;
    return Displacement(op);
}

// Writes through fs address the thread's information block, not data of the
// program: they make no store records.
bool ThroughFs(const host::op_t& op) { return SegmentRegister(op) == kRegFs; }

// The value an operand outside the frame stands for (operand resolution).
void ResolveValue(Var& target, const host::op_t& op, int32_t addressing) {
    operands::ResolveOperand(target, op, addressing, 0);
    // A resolved operand is a set value, also while resolution leaves
    // addresses it cannot name as empty leaves.
    if (target.state == kVarEmpty) target.state = kVarSet;
}

// A store record for operand `op` at the current instruction; its target is
// the resolved destination. Null in the compile phase and for fs writes.
AssignPair* NewStore(Step& s, const host::op_t& op) {
    if (s.compiling || ThroughFs(op)) return nullptr;
    s.f.stores.push_back(std::make_unique<AssignPair>());
    AssignPair* record = s.f.stores.back().get();
    record->instruction = s.at;
    ResolveValue(record->target, op, 0);
    return record;
}

// The stack slot an operand names; null (after the "Stack: Out of stack!"
// error) outside the emulated stack.
Var* CheckedSlot(Step& s, const host::op_t& op, bool* stackPointerBased) {
    int32_t offset = SlotOffset(op, stackPointerBased);
    if (s.f.stack.SlotIndex(offset, true, *stackPointerBased) < 0) return nullptr;
    return s.f.stack.SlotVar(offset, *stackPointerBased);
}

// The handlers check their forms first; a destination of another type is
// still an error of its own.
int BadDestination(const Step& s, int k) {
    return Error(std::string("Trace: Destination ") + OperandTypeName(s.Type(k)) + " not found!");
}

}  // namespace

bool IsFrameSlot(const host::op_t& op, bool hasFramePointer) {
    return IsMemoryOperand(op) && IsStackBased(op, hasFramePointer) && IndexRegister(op) < 0;
}

bool Step::IsReg(int k) const { return Type(k) == host::o_reg && RegisterIndex(Reg(k)) >= 0; }

bool Step::IsStack(int k) const { return k < in.opCount && IsFrameSlot(in.ops[k], f.hasFramePointer); }

const Instruction* Step::Before(int back) const {
    int32_t i = at - back;
    return back > 0 && i >= 0 && i < int32_t(f.instructions.size()) ? &f.instructions[size_t(i)] : nullptr;
}

int NotFound(const Step& s, const char* prefix, const char* between) {
    std::string message = prefix;
    message += OperandTypeName(s.Type(0));
    if (between) {
        message += between;
        message += OperandTypeName(s.Type(1));
    }
    return Error(message + " not found!");
}

int NotFoundOne(const Step& s, const char* prefix, int k, const char* ending) {
    std::string message = prefix;
    message += OperandTypeName(s.Type(k));
    return Error(message + ending);
}

int Error(const std::string& message) {
    gMessage.Message(kMsgError, message);
    return -1;
}

Var& Scratch() { return gScratch; }

int Read(Step& s, const host::op_t& op, Var* out, int32_t addressing) {
    if (!IsMemoryOperand(op) || !IsStackBased(op, s.f.hasFramePointer)) {
        ResolveValue(*out, op, addressing);
        return 0;
    }
    bool spBased = false;
    if (!CheckedSlot(s, op, &spBased)) return -1;
    if (IndexRegister(op) >= 0) {
        // An element of the array around the slot, selected by the index register.
        host::op_t index;
        index.type = host::o_reg;
        index.dtyp = host::dt_dword;
        index.reg = uint16_t(IndexRegister(op) - kRegEax);
        Var value;
        ResolveValue(value, index, 0);
        s.f.stack.SetPendingIndex(value, IndexScale(op));
    }
    Var* slot = s.f.stack.ReadSlot(Displacement(op), spBased, op.dtyp);
    *out = *slot;
    if (op.dtyp < out->dataType) out->dataType = op.dtyp;
    return 0;
}

int Read(Step& s, int k, Var* out, int32_t addressing) {
    if (k >= s.in.opCount) return Error("Trace: Operand missing!");
    return Read(s, s.in.ops[k], out, addressing);
}

bool HandOver(Step& s, const host::op_t* destination, const host::op_t* source, const Var& value, bool inPlace) {
    if (!s.compiling) return false;
    vAssign* node = s.f.AssignAt(s.at);
    if (!node) return false;
    node->DestOperand = destination;
    node->SourceOperand = inPlace ? nullptr : source;
    node->Pair.instruction = inPlace ? -1 : s.at;
    if (inPlace) {
        node->Pair.target = value;
        node->Pair.source.Reset();
    } else {
        if (node->Type == kAssignMem && destination) ResolveValue(node->Pair.target, *destination, 0);
        node->Pair.source = value;
    }
    // The ASSIGN node's compilation turns `x & ~m` and `x | m` on a member
    // into an assignment of its bit field (operand resolution's
    // RewriteBitFieldAssignment) once it has built the target.
    return true;
}

int Write(Step& s, int k, const Var& value, const host::op_t* sourceOp) {
    const host::op_t& op = s.Op(k);
    if (HandOver(s, &op, sourceOp, value, false)) {
        s.f.lastValue = nullptr;
        return 0;
    }
    if (s.IsReg(k)) {
        gRegisters.SetRegister(op, value, 0, value.wholeObject);
        s.f.lastValue = gRegisters.Reg(s.Reg(k));
        return 0;
    }
    if (s.IsStack(k)) {
        bool spBased = false;
        if (!CheckedSlot(s, op, &spBased)) return -1;
        Var copy = value;
        s.f.stack.StoreToSlot(s.f, op, copy, spBased);
        s.f.lastValue = s.f.stack.SlotVar(Displacement(op), spBased);
        return 0;
    }
    if (s.IsMem(k)) {
        if (AssignPair* record = NewStore(s, op)) {
            record->source = value;
            s.f.lastValue = &record->target;
        } else {
            ResolveValue(Scratch(), op, 0);
            s.f.lastValue = &Scratch();
        }
        return 0;
    }
    return BadDestination(s, k);
}

Var* HeldValue(Step& s, int k) {
    if (s.IsReg(k)) return gRegisters.Reg(s.Reg(k));
    if (!s.IsStack(k)) return nullptr;
    bool spBased = false;
    if (!CheckedSlot(s, s.Op(k), &spBased)) return nullptr;
    return s.f.stack.ReadSlot(Displacement(s.Op(k)), spBased, s.Op(k).dtyp);
}

int Settle(Step& s, int k, Var& value, const host::op_t* sourceOp) {
    const host::op_t& op = s.Op(k);
    if (s.IsReg(k)) {
        int32_t number = s.Reg(k);
        if (s.in.itype() == host::I_inc || s.in.itype() == host::I_dec) {
            // An increment reads the register and gives it its next value:
            // the loop-counter assignment points look for that pair.
            gRegisters.Reg(number)->state = kVarBuilt;
            gRegisters.RecordAccess(number, kVarMovedFrom);
            gRegisters.RecordAccess(number, kVarSet);
        } else {
            gRegisters.SetRegisterState(number, kVarBuilt);
        }
        s.f.lastValue = gRegisters.Reg(number);
    } else {
        bool spBased = false;
        Var* slot = CheckedSlot(s, op, &spBased);
        if (!slot) return -1;
        value.state = kVarBuilt;
        s.f.stack.StoreToSlot(s.f, op, value, spBased);
        s.f.lastValue = slot;
    }
    HandOver(s, &op, sourceOp, *s.f.lastValue, sourceOp == nullptr);
    return 0;
}

int Settle(Step& s, int k, const host::op_t* sourceOp) { return Settle(s, k, *gRegisters.Reg(s.Reg(k)), sourceOp); }

host::op_t ImmediateOperand(int32_t value) {
    host::op_t op;
    op.type = host::o_imm;
    op.dtyp = host::dt_dword;
    op.value = uint32_t(value);
    return op;
}

int ApplyTo(Step& s, Var& target, int binary, const host::op_t& source) {
    if (IsFrameSlot(source, s.f.hasFramePointer)) {
        Var value;
        if (Read(s, source, &value) < 0) return -1;
        target.Append(binary, value);
    } else {
        operands::ApplyOperation(target, source, binary, 0);
    }
    target.state = kVarBuilt;
    return 0;
}

namespace {

// The value operand k holds for a combination in place: a register, a
// stack slot, or a new store record (the scratch value in the compile phase).
Var* Destination(Step& s, int k) {
    if (s.IsReg(k) || s.IsStack(k)) return HeldValue(s, k);
    if (!s.IsMem(k)) {
        BadDestination(s, k);
        return nullptr;
    }
    AssignPair* record = NewStore(s, s.Op(k));
    if (record) return &record->target;
    ResolveValue(Scratch(), s.Op(k), 0);
    return &Scratch();
}

// The combination is done: registers and slots settle, memory is the last value.
int Finish(Step& s, int k, Var& target, const host::op_t* sourceOp, bool inPlace) {
    if (s.IsReg(k) || s.IsStack(k)) return Settle(s, k, target, sourceOp);
    s.f.lastValue = &target;
    HandOver(s, &s.Op(k), sourceOp, target, inPlace);
    return 0;
}

}  // namespace

int Combine(Step& s, int k, int binary, const host::op_t& source, const host::op_t* sourceOp) {
    Var* target = Destination(s, k);
    if (!target || ApplyTo(s, *target, binary, source) < 0) return -1;
    return Finish(s, k, *target, sourceOp, sourceOp == nullptr);
}

int CombineUnary(Step& s, int k, int unary) {
    Var* target = Destination(s, k);
    if (!target) return -1;
    target->AppendPrefix(unary);
    target->state = kVarBuilt;
    return Finish(s, k, *target, nullptr, true);
}

void SetFlags(int32_t set, int32_t clear, int32_t mode2, const Var* a, const Var* b, const host::op_t* op1,
              const host::op_t* op2) {
    gRegisters.SetFlags(set, clear, mode2, 0, a, b, op1, op2);
}

int32_t ValueSize(const Var& value) {
    static const int32_t kSizes[] = {1, 2, 4, 4, 8};
    int32_t size = value.dataType < std::size(kSizes) ? kSizes[value.dataType] : 4;
    uint32_t typeSize = value.Type() ? value.Type()->GetSize() : 0;
    if (typeSize > 0 && typeSize < uint32_t(size)) size = int32_t(typeSize);
    return size;
}

}  // namespace tracer
