// ASSIGN nodes: the instruction that ends the node hands its operands over
// while it is traced again; the node turns them into the assignment of a
// register, an argument, a local or memory, names the value it assigned so
// that later uses print the name, and merges member-by-member and half-by-
// half copies into one assignment.
#include <algorithm>
#include <string>
#include <vector>

#include "cpp/vCppExp.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "messages/zMessage.h"
#include "operands/BitFields.h"
#include "operands/Members.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/DataWidth.h"
#include "vars/HostReal.h"

namespace nodecompile {

namespace {

// A run of assignments that copy consecutive parts of one object into
// another, made one after the other: the statements (the last ones of the
// pending list, with the instruction each starts at) and the bytes copied.
struct CopyRun {
    std::vector<std::pair<vCppAssign*, int32_t>> statements;
    int32_t bytes = 0;
    vSymType* structure = nullptr;

    void Clear() {
        statements.clear();
        bytes = 0;
        structure = nullptr;
    }
    vCppAssign* First() const { return statements.front().first; }
    void Add(vCppAssign* statement) { statements.emplace_back(statement, statement->Start); }
};

CopyRun gMemberRun;
CopyRun gHalfRun;

// --- shapes of values ---------------------------------------------------------

// Whether the value prints as an expression rather than a name: an operator
// outside member access, brackets, or a call printed in its place.
bool IsExpression(const Var& value) {
    for (const Var* e = &value; e; e = e->next) {
        if ((e->op != kOpNone && !IsAccessorOperator(e->op)) || e->phraseSource || e->phrase ||
            !e->parens.Empty() || e->prefixOp != kOpNone)
            return true;
    }
    return false;
}

// The same object path: the same element names joined by the same operators.
bool SamePath(const Var& a, const Var& b) {
    const Var* x = &a;
    const Var* y = &b;
    for (; x && y; x = x->next, y = y->next) {
        if (x->name != y->name || x->op != y->op || x->prefixOp != y->prefixOp || x->postfixOp != y->postfixOp ||
            (x->IsConstant() && x->value != y->value))
            return false;
    }
    return !x && !y;
}

// The object a member access reads from: the chain without its last member,
// joined by "." (a member of an object, not of a pointer's target).
bool ObjectOf(const Var& member, Var* object) {
    if (member.IsSingle() || member.LastOperator() != kOpDot) return false;
    *object = member;
    return object->RemoveLast();
}

// The structure a member access's last member belongs to, with the
// member's offset there: a path "a.b" resolved in an outer structure
// belongs to the structure of `a`.
vSymTypeUDT* MemberOwner(const Var& member, int32_t* offset) {
    vSymTypeUDT* owner = member.typeRef.owner ? operands::StructureOf(member.typeRef.owner) : nullptr;
    if (!owner || member.typeRef.index < 0) return nullptr;
    uint32_t at = uint32_t(member.typeRef.index);
    vSymTypeUDT* inner = owner->FindInnermostUDT(at);
    if (!inner) return nullptr;
    *offset = int32_t(at);
    return inner;
}

bool IsDouble(const Var& value) {
    vSymType* type = operands::WithoutTypedefs(value.Type());
    return type && type->IsBasicKind(kBasicDouble);
}

bool IsBareConstant(const Var& value) { return value.IsConstant() && value.IsSingle(); }

// --- the pending list ---------------------------------------------------------

// Whether the run's statements are the pending statements right before
// `statement`, the last one: nothing came between them.
bool RunPrecedes(const vFunction& f, const CopyRun& run, const vCppAssign* statement) {
    const auto& pending = f.code.pending;
    const size_t n = run.statements.size();
    if (pending.size() < n + 1 || pending.back().get() != statement) return false;
    for (size_t k = 0; k < n; ++k) {
        const vCppExp* entry = pending[pending.size() - 1 - n + k].get();
        const auto& [expected, start] = run.statements[k];
        if (entry != expected || entry->Kind != kStmtAssign || entry->Start != start) return false;
    }
    return true;
}

// Removes (and deletes) the last statements of the pending list.
void DiscardLast(vFunction& f, size_t count) {
    for (size_t k = 0; k < count && !f.code.pending.empty(); ++k) f.code.pending.pop_back();
}

// --- merge rules -----------------------------------------------------------------

// The whole object a member belongs to, as one value of the structure's type.
void WidenToObject(Var& member, vSymTypeUDT* structure) {
    Var object;
    if (!ObjectOf(member, &object)) return;
    object.typeRef = TypeRef{structure, nullptr, -1};
    object.wholeObject = 1;
    member = std::move(object);
}

// `d.a = s.a; d.b = s.b;` covering a structure of more than 4 bytes becomes
// `d = s;`. Answers whether `statement` was merged into the first of its run
// (and deleted).
bool MemberCopy(vFunction& f, vCppAssign* statement) {
    const Var& target = statement->Pair.target;
    const Var& source = statement->Pair.source;
    int32_t offset = 0, sourceOffset = 0;
    vSymTypeUDT* structure = MemberOwner(target, &offset);
    Var targetObject, sourceObject;
    bool member = structure && structure == MemberOwner(source, &sourceOffset) && offset == sourceOffset &&
                  ObjectOf(target, &targetObject) && ObjectOf(source, &sourceObject);
    if (!member) {
        gMemberRun.Clear();
        return false;
    }
    const auto size = int32_t(std::min<uint32_t>(SizeOf(target.Type()), 0x7FFFFFFF));
    if (offset == 0) {
        gMemberRun.Clear();
        gMemberRun.structure = structure;
    } else {
        bool continues = !gMemberRun.statements.empty() && gMemberRun.structure == structure &&
                         offset == gMemberRun.bytes && RunPrecedes(f, gMemberRun, statement);
        if (continues) {
            Var firstTarget, firstSource;
            const AssignPair& first = gMemberRun.First()->Pair;
            continues = ObjectOf(first.target, &firstTarget) && ObjectOf(first.source, &firstSource) &&
                        SamePath(firstTarget, targetObject) && SamePath(firstSource, sourceObject);
        }
        if (!continues) {
            gMemberRun.Clear();
            return false;
        }
    }
    if (size <= 0) {
        gMemberRun.Clear();
        return false;
    }
    gMemberRun.Add(statement);
    gMemberRun.bytes += size;
    if (uint32_t(gMemberRun.bytes) < structure->GetSize()) return false;
    bool merged = uint32_t(gMemberRun.bytes) == structure->GetSize() && gMemberRun.statements.size() >= 2 &&
                  structure->GetSize() > 4;
    if (merged) {
        vCppAssign* first = gMemberRun.First();
        DiscardLast(f, gMemberRun.statements.size() - 1);
        WidenToObject(first->Pair.target, structure);
        WidenToObject(first->Pair.source, structure);
    }
    gMemberRun.Clear();
    return merged;
}

// The two 4-byte halves of a double copied (or set to constants) one after
// the other become one assignment of the double.
void HalfCopy(vFunction& f, vCppAssign* statement) {
    const Var& target = statement->Pair.target;
    const Var& source = statement->Pair.source;
    const bool copy = IsDouble(source) && IsDouble(target);
    const bool constant = IsDouble(target) && IsBareConstant(source);
    // A store of the whole double (an x87 store) is no half.
    if ((!copy && !constant) || target.dataType == kWidthDouble) {
        gHalfRun.Clear();
        return;
    }
    if (gHalfRun.statements.empty() || !RunPrecedes(f, gHalfRun, statement)) {
        gHalfRun.Clear();
        gHalfRun.Add(statement);
        return;
    }
    vCppAssign* first = gHalfRun.First();
    gHalfRun.Clear();
    AssignPair& whole = first->Pair;
    if (whole.target.name != target.name) return;
    if (constant) {
        if (!IsBareConstant(whole.source)) return;
        Var value;
        value.SetName(HostRealText(uint32_t(whole.source.value), uint32_t(source.value)), kVarFloat);
        value.state = kVarSet;
        value.typeRef = whole.target.typeRef;
        whole.source = std::move(value);
    }
    whole.target.dataType = kWidthDouble;
    whole.source.dataType = kWidthDouble;
    DiscardLast(f, 1);
}

// --- the four kinds of target -------------------------------------------------

// The name and offset of the stack slot an operand names, and whether the
// slot holds a variable of the debug information (or a part of one).
struct StackTarget {
    int32_t offset = 0;
    bool stackPointerBased = false;
    int32_t index = -1;
    bool declared = false;
};

bool FindStackTarget(vFunction& f, const host::op_t* op, StackTarget* out) {
    if (!op || !IsStackOperand(f, *op, &out->stackPointerBased)) return false;
    out->offset = Displacement(*op);
    out->index = f.stack.SlotIndex(out->offset, false, out->stackPointerBased);
    if (out->index < 0) return false;
    StackSlotRecord* record = f.stack.SlotRecordAt(out->index);
    out->declared = record && (record->declared || record->continuation);
    return true;
}

// A named value standing for what was assigned: the register or stack
// variable's name with the source's width and type.
Var NamedLike(const std::string& name, int32_t kind, const Var& source, vSymType* fallbackType) {
    Var named(name, kind);
    named.state = kVarSet;
    named.dataType = source.dataType;
    named.typeRef.type = source.Type() ? source.Type() : fallbackType;
    return named;
}

// A register: the target is a named register value, which the register
// holds from now on.
void AssignRegister(vAssign& node) {
    const int32_t number = node.DestOperand ? RegisterNumber(*node.DestOperand) : -1;
    Var* reg = gRegisters.Reg(number);
    if (!reg) return;
    const Var value = *reg;
    if (node.Pair.instruction == -1) {
        // An update in place: the statement shows the update, later uses the name.
        Var head = *reg;
        head.ReduceToHead();
        gRegisters.SetRegister(number, head, 0, head.wholeObject);
        gRegisters.RenameFlagValues(value, head);
        return;
    }
    node.Pair.target = NamedLike(RegisterName(number), kVarRegister, node.Pair.source, nullptr);
    gRegisters.SetRegister(number, node.Pair.target, 0, 0);
    gRegisters.RenameFlagValues(value, node.Pair.target);
}

// The name the slot's variable goes by: the declared variable's, the
// argument's from the prototype, or the slot's own.
std::string SlotVariableName(vFunction& f, const StackTarget& slot, Var* entry) {
    if (slot.declared && entry && !entry->name.empty()) return entry->name;
    if (slot.index < int32_t(f.stack.snapshot.size()) && f.stack.frameBase > slot.index) {
        const Var& initial = f.stack.snapshot[size_t(slot.index)];
        if (!initial.name.empty() && initial.kind != kEntryReturnAddress) return initial.name;
    }
    return f.stack.SlotName(slot.offset, slot.stackPointerBased);
}

// The entry of the slot the assignment writes; null when there is none, and
// for an update in place, after which the slot reads as its variable again.
Var* SlotToAssign(vFunction& f, const vAssign& node, StackTarget* slot) {
    if (!FindStackTarget(f, node.DestOperand, slot)) return nullptr;
    Var* entry = f.stack.Entry(slot->index);
    if (node.Pair.instruction != -1 || !entry) return entry;
    entry->ReduceToHead();
    return nullptr;
}

void AssignArgument(vFunction& f, vAssign& node) {
    StackTarget slot;
    Var* entry = SlotToAssign(f, node, &slot);
    if (!entry) return;
    std::string name = SlotVariableName(f, slot, entry);
    node.Pair.target = NamedLike(name, kVarStack, node.Pair.source, entry->Type());
    node.Pair.target.stackOffset = slot.offset;
    Var stored = node.Pair.target;
    f.stack.StoreToSlot(f, *node.DestOperand, stored, slot.stackPointerBased);
    if (slot.declared) *entry = node.Pair.target;
}

void AssignLocal(vFunction& f, vAssign& node) {
    StackTarget slot;
    Var* entry = SlotToAssign(f, node, &slot);
    if (!entry) return;
    Var& target = node.Pair.target;
    Var& source = node.Pair.source;
    if (slot.declared) {
        Var* variable = f.stack.ReadSlot(slot.offset, slot.stackPointerBased, node.DestOperand->dtyp);
        if (!variable) return;
        target = *variable;
        if (variable == entry) {
            target.ReduceToHead();
            entry->ReduceToHead();
        }
        vSymType* targetType = target.Type();
        vSymType* sourceType = source.Type();
        if (targetType && sourceType && !operands::IsPointerType(targetType) &&
            !operands::IsPointerType(sourceType) && operands::AccessBytes(target) != operands::AccessBytes(source) &&
            SizeOf(targetType) != SizeOf(sourceType))
            target.dataType = source.dataType;
    } else {
        target = NamedLike(f.stack.SlotName(slot.offset, slot.stackPointerBased), kVarStack, source, entry->Type());
        target.stackOffset = slot.offset;
        Var stored = target;
        f.stack.StoreToSlot(f, *node.DestOperand, stored, slot.stackPointerBased);
    }
    if (operands::IsPointerType(source.Type()) && operands::AccessBytes(source) != operands::AccessBytes(target))
        source.dataType = target.dataType;
}

// The structure of a value, when the value is not a whole object and the
// structure's size differs from `width` bytes.
vSymTypeUDT* PartlyAccessed(const Var& value, int32_t width) {
    vSymTypeUDT* udt = operands::StructureOf(value.Type());
    return udt && !value.wholeObject && udt->GetSize() != uint32_t(width) ? udt : nullptr;
}

bool IsArrayOfElementSize(const Var& value, int32_t size) {
    vSymType* type = operands::WithoutTypedefs(value.Type());
    return type && type->tag == kTagArrayType && SizeOf(type->GetType()) == uint32_t(size);
}

// The element joined to the rest by the chain's first top-level operator
// when that operator is " | "; null otherwise.
const Var* FirstTopLevelOr(const Var& chain) {
    int depth = 0;
    int brackets = 0;
    for (const Var* e = &chain; e; e = e->next) {
        depth += e->parens.Opening() - e->parens.Closing();
        brackets -= e->brackets.Closing();
        if (depth == 0 && brackets == 0 && e->op != kOpNone && !IsAccessorOperator(e->op))
            return e->op == kOpOr ? e : nullptr;
        if (e->op == kOpIndex) ++brackets;
    }
    return nullptr;
}

// `T = x | m` where x is a bit-field read: T takes the read-modify-write's
// left part and S the bits it sets; or a bit field copied onto itself
// becomes the field set to its mask.
void BitFieldRule(Var& target, Var& source) {
    if (source.kind != kVarBitField) return;
    if (const Var* orElement = FirstTopLevelOr(source)) {
        int keep = 1;
        for (const Var* e = &source; e != orElement; e = e->next) ++keep;
        Var left = source;
        for (int length = left.Length(); length > keep && left.RemoveLast(); --length) {
        }
        Var right;
        right.CopyFrom(*orElement->next);
        const Var* last = right.Last();
        int lastOp = right.LastOperator();
        if (!right.IsSingle() && last->IsConstant() &&
            ((lastOp == kOpShl && last->value == source.auxA) || (lastOp == kOpAnd && last->value == source.auxB)))
            right.RemoveLast();
        target = std::move(left);
        source = std::move(right);
        return;
    }
    if (target.typeRef.owner == source.typeRef.owner && target.typeRef.index == source.typeRef.index &&
        source.auxB != 0) {
        int32_t mask = source.auxB;
        target = source;
        source = Var(mask);
        source.state = kVarSet;
    }
}

// Memory: target and source agree on what is accessed.
void ReconcileMemory(vAssign& node) {
    Var& target = node.Pair.target;
    Var& source = node.Pair.source;
    if (source.state == kVarEmpty) return;
    const int32_t sourceWidth = operands::AccessBytes(source);
    if (vSymTypeUDT* udt = PartlyAccessed(target, sourceWidth)) {
        vSymType* sourceType = operands::WithoutTypedefs(source.Type());
        bool sameSizeScalar = sourceType && !operands::StructureOf(sourceType) && SizeOf(sourceType) == udt->GetSize();
        if (!sameSizeScalar) operands::FirstMember(target, sourceWidth);
    } else if (IsArrayOfElementSize(target, operands::AccessBytes(target))) {
        operands::ElementZero(target);
    }
    vSymType* targetType = operands::WithoutTypedefs(target.Type());
    bool pointsToStructure = targetType && targetType->tag == kTagPointerType &&
                             operands::StructureOf(targetType->GetType());
    if (PartlyAccessed(source, sourceWidth) && !pointsToStructure) {
        operands::FirstMember(source, sourceWidth);
    } else if (IsArrayOfElementSize(source, operands::AccessBytes(target))) {
        operands::ElementZero(source);
    }
    BitFieldRule(target, source);
}

// Whether the assigned value is computed from the target itself.
bool UpdatesItself(const AssignPair& pair) {
    VarMatch match;
    return pair.target.state >= kVarSet && pair.source.state >= kVarSet &&
           (pair.target.MatchPrefixOf(pair.source, &match) || pair.target.MatchSuffixOf(pair.source, &match));
}

// After a value was assigned from a register that held an expression, the
// register holds the assigned variable: later uses print its name.
void NameSourceRegister(vAssign& node) {
    if (!node.SourceOperand || node.SourceOperand->type != host::o_reg) return;
    const int32_t number = RegisterNumber(*node.SourceOperand);
    Var* reg = gRegisters.Reg(number);
    if (reg && reg->state >= kVarSet && IsExpression(*reg) && node.Pair.target.state != kVarEmpty)
        gRegisters.SetRegister(number, node.Pair.target, 0, node.Pair.target.wholeObject);
}

}  // namespace

void ResetCopyRuns() {
    gMemberRun.Clear();
    gHalfRun.Clear();
}

int FoldIncrement(vCppAssign& assignment, Var& var) {
    const AssignPair& pair = assignment.Pair;
    const Var& update = pair.instruction == -1 ? pair.target : pair.source;
    const std::string& name = pair.target.name;
    if (name.empty() || update.name != name || update.Length() != 2) return 0;
    Var* level = nullptr;
    if (!var.FindVariable(name, &level) || !level) return 0;
    if (update.op != kOpAdd && update.op != kOpSub) {
        gMessage.Message(kMsgWarn, "Assign: Unknown expression " + std::to_string(update.op));
        return 0;
    }
    // Only a step of one is an increment.
    if (!update.next->IsConstant() || update.next->value != 1) return 0;
    const int unary = update.op == kOpAdd ? kOpIncrement : kOpDecrement;
    int32_t& slot = assignment.Print == 1 ? level->prefixOp : level->postfixOp;
    if (slot != kOpNone) return 0;
    slot = unary;
    return 1;
}

int CompileAssign(vFunction& f, vAssign& node, NodeLink* link) {
    node.Pair = AssignPair();
    node.Pair.instruction = node.End;
    node.DestOperand = node.SourceOperand = nullptr;
    const int32_t before = f.code.PendingCount();
    int status = TraceWithChildren(f, node, link, [&](int32_t at, const Instruction&) {
        if (f.AssignAt(at) != &node || node.Pair.source.state == kVarEmpty) return;
        const Var& target = node.Pair.target;
        const Var& source = node.Pair.source;
        if (!target.Equals(source) && (target.typeRef == source.typeRef || source.kind == kVarBitField))
            operands::RewriteBitFieldAssignment(node.Pair.target, node.Pair.source);
    });
    std::unique_ptr<vCppExp> inner;
    if (f.code.PendingCount() > before) inner = f.code.TakeLast();
    // Nothing was handed over: the instruction was not traced.
    if (!node.DestOperand || f.failed) {
        if (inner) f.code.pending.push_back(std::move(inner));
        return status;
    }

    switch (node.Type) {
        case kAssignReg:
            AssignRegister(node);
            break;
        case kAssignArg:
            AssignArgument(f, node);
            break;
        case kAssignLocal:
            AssignLocal(f, node);
            break;
        default:
            ReconcileMemory(node);
            break;
    }
    // A store of memory updated from itself (`p->x = p->x + v`) leaves the
    // register equal to the new value: later uses read the member, not the
    // old value's expression.
    if (node.Type != kAssignMem || UpdatesItself(node.Pair)) NameSourceRegister(node);

    auto* statement =
        static_cast<vCppAssign*>(Add(f, std::make_unique<vCppAssign>(node.Type, node.Pair, node.Print), node));
    if (!inner && node.Pair.instruction != -1 && node.Pair.source.state >= kVarSet) {
        if (!MemberCopy(f, statement)) HalfCopy(f, statement);
    } else {
        // Only copies made one right after the other merge.
        ResetCopyRuns();
    }
    if (inner && inner->Kind == kStmtAssign) {
        FoldIncrement(*static_cast<vCppAssign*>(inner.get()), statement->Pair.source);
    } else if (inner) {
        // A call made by a child may still print through the assigned value.
        f.code.Retire(std::move(inner));
    }
    return status;
}

}  // namespace nodecompile
