#include "operands/ApplyOperation.h"

#include "operands/Members.h"
#include "operands/OperandHooks.h"
#include "operands/ResolveOperand.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "vars/NumberFormat.h"

namespace operands {
namespace {

vSymType* PointerTo(vSymType* type) { return type && gSymTypes ? gSymTypes->CreatePointer(type, false) : nullptr; }

// A member path naming a base class ("(Base*)this"): the chain becomes that
// cast of itself, a pointer to the base.
void CastToBase(Var& target, const std::string& path, vSymType* base) {
    std::string cast = path.substr(0, path.rfind(')') + 1);
    if (target.IsSingle()) {
        std::string leaf = target.IsConstant() ? target.LeafText(kOpNone) : target.name;
        if (target.IsConstant()) target.kind = kVarName;
        target.name = cast + leaf;
    } else {
        target.name = cast + "(" + target.name;
        target.Last()->name += ")";
    }
    target.typeRef = TypeRef{PointerTo(base), nullptr, -1};
}

// The chain now stands for the address of what it names (a member or
// element reached by pointer arithmetic).
void MarkHeldAddress(Var& target, int64_t index) {
    target.kind = kVarName;
    target.wholeObject = 1;
    target.addressing = kAddrMemory;
    target.typeRef.index = int32_t(index);
    target.state = kVarBuilt;
}

// `this` plus or minus a constant.
void ApplyToThis(Var& target, int binary, int64_t value) {
    vSymTypeUDT* udt = PointedStructure(target.Type());
    if (binary == kOpSub && udt && value != 0 && value == ThisAdjustment(udt->name)) {
        target.typeRef.index = int32_t(-value);  // back at the start of the whole object
        return;
    }
    int64_t offset = binary == kOpAdd ? value : -value;
    if (offset == 0) return;
    if (offset < 0) {
        target.SetName("this - " + FormatNumber(uint32_t(-offset), kNumDigits), kVarName);
        target.typeRef.type = udt ? PointerTo(udt) : nullptr;
        MarkHeldAddress(target, offset);
        return;
    }
    TypeRef ref{udt, nullptr, -1};
    MemberLookup found;
    if (!udt || !FindMember(target, ref, offset, 1, 1, &found)) {
        found.name = SyntheticMemberName(offset);
        ref = TypeRef{nullptr, udt, int32_t(offset)};
    }
    if (found.answer != 0 && !found.name.empty() && found.name[0] == '(') {
        CastToBase(target, found.name, ref.type);
        return;
    }
    AppendMemberPath(target, kOpArrow, found.name, ref);
    MarkHeldAddress(target, offset);
}

// A typed pointer to a structure plus a constant: the member the sum points
// to (through a larger derived class when there is one), an element beyond
// the structure's size, or the raw difference for a negative constant.
bool AddToStructurePointer(Var& target, vSymTypeUDT* udt, int64_t value) {
    int64_t size = udt->size;
    TypeRef ref{udt, nullptr, -1};
    MemberLookup found;
    if (value >= 0 && (value < size || (value <= int64_t(UINT32_MAX) && udt->FindDerivedLargerThan(uint32_t(value))))) {
        if (!FindMember(target, ref, value, 1, 1, &found)) return false;
        if (found.answer != 0 && !found.name.empty() && found.name[0] == '(') {
            CastToBase(target, found.name, ref.type);
            return true;
        }
        AppendMemberPath(target, kOpArrow, found.name, ref);
    } else if (value >= size && size > 0) {
        vSymType* pointer = target.Type();
        AppendIndex(target, Var(int32_t(value / size)));
        target.typeRef = TypeRef{udt, pointer, 0};
        if (value % size != 0) {
            ref = TypeRef{udt, nullptr, -1};
            if (FindMember(target, ref, value % size, 1, 1, &found))
                AppendMemberPath(target, kOpDot, found.name, ref);
        }
    } else if (value < 0) {
        target.Append(kOpSub, int32_t(-value));  // bytes before the structure, as they are
    } else {
        return false;  // a structure of no size: plain arithmetic
    }
    MarkHeldAddress(target, value);
    return true;
}

// The address of a datum (or a reference) plus a constant: its member at
// that offset, or an element before it.
bool AddToAddress(Var& target, int64_t value) {
    vSymType* type = WithoutTypedefs(target.Type());
    vSymTypeUDT* udt = StructureOf(type);
    if (!udt && IsReferenceType(type)) udt = StructureOf(type->GetType());
    if (value < 0) {
        AppendIndex(target, Var(int32_t(value)));
        return true;
    }
    if (!udt) return false;
    TypeRef ref{udt, nullptr, -1};
    MemberLookup found;
    if (!FindMember(target, ref, value, 1, 1, &found)) return false;
    AppendMemberPath(target, kOpDot, found.name, ref);
    target.wholeObject = 1;
    return true;
}

// The array `array` indexed by `index`: the dimension whose element size is
// the index's stride takes it; the outer dimensions before it wait for their
// index (kind -11).
void IndexNestedArray(Var& array, const Var& index) {
    int32_t stride = 0;
    if (!index.Scale(&stride)) stride = 0;
    for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
        vSymType* type = WithoutTypedefs(array.Type());
        vSymType* element = type ? type->GetType() : nullptr;
        int64_t size = SizeOf(element);
        if (!IsArrayType(element) || stride == 0 || stride == size || size <= 0) break;
        Var pending;
        pending.kind = kVarPendingIndex;
        pending.auxA = int32_t(size);
        pending.state = kVarSet;
        AppendIndex(array, pending);
        array.typeRef = TypeRef{element, type, 0};
    }
    IndexBy(array, index, 0);
    array.addressing = kAddrElement;
}

bool IsZero(const Var& value) { return value.IsSingle() && value.IsConstant() && value.value == 0; }

}  // namespace

void ApplyOperation(Var& target, const host::op_t& operand, int binary, int32_t wholeObject) {
    bool immediate = operand.type == host::o_imm;
    int64_t constant = immediate ? int64_t(int32_t(operand.value)) : 0;
    bool additive = binary == kOpAdd || binary == kOpSub;

    if (immediate && additive && IsThis(target)) {
        ApplyToThis(target, binary, constant);
        return;
    }
    vSymType* type = WithoutTypedefs(target.Type());
    vSymTypeUDT* pointed = IsPointerType(type) ? StructureOf(PointeeOf(type)) : nullptr;
    if (immediate && binary == kOpAdd && pointed && AddToStructurePointer(target, pointed, constant)) return;
    if (immediate && binary == kOpAdd && (target.addressing == kAddrAddress || IsReferenceType(type)) &&
        AddToAddress(target, constant))
        return;

    Var value;
    ResolveOperand(value, operand, 0, wholeObject);
    if (IsZero(target)) {
        // Zero stays zero under and, multiplication, division and shifts;
        // added, or-ed or xor-ed it gives the operand.
        if (binary == kOpAdd || binary == kOpOr || binary == kOpXor) target = value;
        if (binary != kOpSub) return;
    }
    if (binary == kOpAdd && IsZero(value)) return;
    if (StructureOf(value.Type()) && !value.wholeObject) FirstMember(value);
    else if (IsArrayType(value.Type()) && value.addressing != kAddrElement) ElementZero(value);
    if (IsArrayType(target.Type()) && target.addressing != kAddrElement) ElementZero(target);

    type = WithoutTypedefs(target.Type());
    vSymType* valueType = WithoutTypedefs(value.Type());
    if (binary == kOpAdd && IsPointerType(valueType) && !IsPointerType(type)) {
        // index + pointer: the element of the pointer.
        Var element = value;
        IndexBy(element, target, 0);
        element.wholeObject = 1;
        element.state = kVarBuilt;
        target = element;
        return;
    }
    if (IsArrayType(valueType) && (target.addressing == kAddrValue || target.addressing == kAddrMemory)) {
        Var element = value;
        IndexNestedArray(element, target);
        target = element;
        return;
    }
    bool constantValue = value.IsSingle() && value.IsConstant();
    if (constantValue && binary == kOpAdd) {
        vSymTypeUDT* structure = IsPointerType(type) ? StructureOf(PointeeOf(type)) : nullptr;
        if (structure && AddToStructurePointer(target, structure, value.value)) return;
    }
    if (constantValue && additive && IsPointerType(type)) {
        // Pointer arithmetic counts elements.
        int64_t size = SizeOf(PointeeOf(type));
        if (size <= 0) size = WidthBytes(target.dataType);
        if (size > 1 && value.value % size == 0) value.SetConstant(int32_t(value.value / size));
    }
    target.Append(binary, value);
    target.state = binary == kOpBitTest ? kVarMovedFrom : kVarBuilt;
}

}  // namespace operands
