#include "operands/Members.h"

#include <cstdint>

#include "messages/zMessage.h"
#include "operands/MemberPath.h"
#include "operands/OperandHooks.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "vars/DataWidth.h"
#include "vars/NumberFormat.h"

namespace operands {
namespace {

// The base of an accessor or index gets parentheses when an operator of its
// own would otherwise bind to what is appended.
void EncloseBase(Var& chain) {
    if (chain.prefixOp != kOpNone || chain.HasTopLevelOperator()) chain.Enclose();
}

// The leaf of the chain cast to a pointer to `derived`: a single leaf becomes
// "((Derived*)leaf)"; a longer chain is enclosed the same way by its first
// and last elements.
void CastToDerived(Var& target, const vSymTypeUDT& derived) {
    std::string leaf = target.IsConstant() ? target.LeafText(kOpNone) : target.name;
    if (target.IsConstant()) target.kind = kVarName;
    target.name = "((" + derived.name + "*)" + leaf;
    target.Last()->name += ")";
}

}  // namespace

vSymTypeUDT* StructureOf(vSymType* type) { return AsUDT(type); }

vSymTypeUDT* PointedStructure(vSymType* type) {
    for (int depth = 0; type && depth < kMaxTypeDepth; ++depth) {
        type = WithoutTypedefs(type);
        if (!type) return nullptr;
        if (type->tag == kTagUDT) return static_cast<vSymTypeUDT*>(type);
        if (type->tag != kTagPointerType && type->tag != kTagArrayType) return nullptr;
        type = type->GetType();
    }
    return nullptr;
}

int32_t AccessBytes(const Var& chain) { return WidthBytes(chain.dataType); }

std::string SyntheticMemberName(int64_t offset) {
    // Built by appending: GCC 12 at -O3 warns falsely on a literal plus a string.
    std::string name = "s";
    name += FormatNumber(uint32_t(offset), kNumDigits);
    return name;
}

bool FindMember(Var& target, TypeRef& ref, int64_t offset, int32_t size, int mode, MemberLookup* found) {
    MemberLookup unused;
    if (!found) found = &unused;
    *found = MemberLookup();
    vSymTypeUDT* udt = StructureOf(ref.type);
    if (!udt) return false;
    int64_t o = offset;
    if (IsThis(target)) o += ThisAdjustment(udt->name);
    if (target.typeRef.index < -1) o += target.typeRef.index;  // a `this` moved back to its object's start

    if (!udt->derived.Empty() && o >= int64_t(udt->size)) {
        vSymTypeUDT* derived = o <= int64_t(UINT32_MAX) ? udt->FindDerivedLargerThan(uint32_t(o)) : nullptr;
        if (!derived) {
            gMessage.Message(kMsgWarn, "Var: Can't find derived UDT for " + udt->name + ", size >= " +
                                           FormatNumber(uint32_t(o), kNumDigits));
            return false;
        }
        CastToDerived(target, *derived);
        udt = derived;
    }

    target.typeRef.owner = udt;
    int32_t width = size < 0 ? AccessBytes(target) : size;
    std::string name;
    vSymType* memberType = nullptr;
    int answer = kPathNone;
    if (o >= 0 && o <= INT32_MAX) answer = FindMemberPath(udt, &name, &memberType, int32_t(o), width, mode);
    // Inside an array element that has no parts to name, the path still
    // names the element.
    bool named = answer == kPathFound || answer == kPathNarrower ||
                 (answer == kPathUnnamed && memberType && name.find('[') != std::string::npos);
    if (named) {
        if (answer == kPathNarrower) target.conditionState = kCondNarrowMember;
        ref.type = memberType;
        found->name = name;
        found->answer = answer;
    } else {
        ref.type = DefaultTypeOfWidth(target.dataType);
        found->name = SyntheticMemberName(o);
    }
    ref.owner = udt;
    ref.index = int32_t(o);
    found->offset = o;
    found->structure = udt;
    return true;
}

bool FindReadMember(Var& target, TypeRef& ref, int64_t offset, int32_t size, MemberLookup* found) {
    TypeRef start = ref;
    if (!FindMember(target, ref, offset, size, 1, found)) return false;
    // Mode 1 names a base class at the offset as a cast of `this`; a read
    // there reads the base's first datum.
    if (found->name.empty() || found->name[0] != '(') return true;
    ref = start;
    ref.type = found->structure;
    int64_t adjusted = found->offset;
    Var plain;  // no second adjustment: the offset is adjusted already
    plain.dataType = target.dataType;
    if (!FindMember(plain, ref, adjusted, size, 0, found)) return false;
    if (plain.conditionState == kCondNarrowMember) target.conditionState = kCondNarrowMember;
    return true;
}

bool RetypeToMember(Var& target, int64_t offset, int32_t size, int mode, MemberLookup* found) {
    TypeRef ref = target.typeRef;
    if (!FindMember(target, ref, offset, size, mode, found)) return false;
    target.typeRef.type = ref.type;
    target.typeRef.index = ref.index;
    return true;
}

void AppendMemberPath(Var& chain, int accessor, const std::string& path, const TypeRef& member) {
    EncloseBase(chain);
    chain.AppendDotted(accessor, path);
    chain.typeRef = member;
}

void AppendIndex(Var& chain, const Var& index) {
    EncloseBase(chain);
    chain.Append(kOpIndex, index);
    chain.AddClosingBracket();
}

void FirstMember(Var& chain, int32_t width) {
    vSymType* type = WithoutTypedefs(chain.Type());
    int accessor = kOpDot;
    vSymTypeUDT* udt = StructureOf(type);
    if (!udt && type && type->tag == kTagPointerType) {
        udt = StructureOf(type->GetType());
        accessor = kOpArrow;
    }
    if (!udt) return;
    TypeRef ref{udt, nullptr, -1};
    MemberLookup found;
    if (!FindMember(chain, ref, 0, width, 0, &found)) return;
    AppendMemberPath(chain, accessor, found.name, ref);
    chain.wholeObject = 0;
    chain.addressing = kAddrMemory;
}

void ElementZero(Var& chain) {
    for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
        vSymType* type = WithoutTypedefs(chain.Type());
        if (!type || type->tag != kTagArrayType) break;
        AppendIndex(chain, Var(0));
        chain.typeRef = TypeRef{type->GetType(), type, 0};
        chain.addressing = kAddrElement;
    }
    if (StructureOf(chain.Type())) FirstMember(chain);
}

void IndexBy(Var& target, const Var& index, int32_t scale, int64_t addend) {
    Var value = index;
    int32_t stride = 0;
    bool scaled = value.Scale(&stride);
    vSymType* type = WithoutTypedefs(target.Type());
    bool sequence = type && (type->tag == kTagArrayType || type->tag == kTagPointerType);
    vSymType* element = sequence ? type->GetType() : type;
    int64_t elementSize = SizeOf(element);

    if (!sequence) {
        if (scale != 0 && scale != elementSize && !scaled) value.Append(kOpMul, scale);
    } else if (scaled && stride == elementSize) {
        value.RemoveScale(stride);
    } else if (scale != 0 && scale != elementSize) {
        // A scale that is a multiple of the element size counts elements;
        // any other scale leaves the index in bytes.
        int64_t factor = elementSize > 0 && scale % elementSize == 0 ? scale / elementSize : scale;
        if (factor != 1) value.Append(kOpMul, int32_t(factor));
    }
    if (addend != 0) {
        if (value.IsSingle() && value.IsConstant()) value.SetConstant(int32_t(int64_t(value.value) + addend));
        else value.Append(addend < 0 ? kOpSub : kOpAdd, int32_t(addend < 0 ? -addend : addend));
    }

    if (!sequence) {
        // Neither array nor pointer: the target is its own element.
        AppendIndex(target, value);
        target.typeRef = TypeRef{type, type, 0};
        return;
    }
    if (Var* pending = elementSize > 0 ? target.FindPendingIndex(int32_t(elementSize)) : nullptr) {
        pending->Substitute(value);
    } else {
        AppendIndex(target, value);
    }
    target.typeRef = TypeRef{element, type, 0};
    vSymType* plainElement = WithoutTypedefs(element);
    if (!plainElement || plainElement->tag != kTagArrayType) target.addressing = kAddrMemory;
}

bool IsThis(const Var& target) {
    if (target.kind == kVarThis) return true;
    if (!target.IsSingle()) return false;
    bool named = target.name == "this" || target.name.find(")this") != std::string::npos;
    if (!named) return false;
    vSymType* type = WithoutTypedefs(target.Type());
    if (!type) return target.name == "this";  // not typed yet
    if (type->tag != kTagPointerType || type->IsReference()) return false;
    vSymTypeUDT* mine = PointedStructure(type);
    vSymTypeUDT* current = PointedStructure(CurrentThisType());
    if (!current) return target.name == "this";  // outside a method: the name decides
    if (!mine) return false;
    return current == mine || current->name == mine->name || current->IsDerivedFrom(mine->name);
}

}  // namespace operands
