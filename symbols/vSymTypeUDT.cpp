// Building a UDT: bases, derived classes, methods, friends, nested types,
// virtual tables; the UDT's own slots.
#include "symbols/vSymTypeUDT.h"

#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunctionSignature.h"

namespace {
// This registers the object with the registry when there is one and returns it unchanged, so that
// creating and registering fit in one expression.
template <typename T>
T* Keep(vMsSymType* registry, T* object) {
    if (registry) registry->Adopt(object);
    return object;
}
}  // namespace

std::string vSymTypeUDT::GetDeclaration(const std::string& varName, int column) const {
    return AlignDeclaration(GetShortName(), column, varName);
}

bool vSymTypeUDT::IsEqual(const vSymType* other) const {
    return other && other->tag == tag && static_cast<const vSymTypeUDT*>(other)->name == name;
}

void vSymTypeUDT::PrintDeclaration(host::qfile* file, int indent, const std::string& varName) const {
    host::qfputs(ClassDefinition(*this, indent, varName).c_str(), file);
}

// The type code of the decorated-name scheme: 'U' struct, 'V' class, 'T'
// union, then the name's components innermost first, each ended by '@', and
// a closing '@'.
std::string vSymTypeUDT::GetDecoration() const {
    // For a class named A::B, the first split adds "B@", leaving "A". No "::" remains, so "A@"
    // follows, which gives "VB@A@@". A struct named S gives "US@@".
    std::string code = udtKind == kUdtClass ? "V" : udtKind == kUdtUnion ? "T" : "U";
    std::string_view rest = name;
    std::string components;
    while (true) {
        size_t split = rest.rfind("::");
        if (split == std::string_view::npos) {
            components += std::string(rest) + "@";
            break;
        }
        components += std::string(rest.substr(split + 2)) + "@";
        rest = rest.substr(0, split);
    }
    return code + components + "@";
}

// This is null when vtableShape is unset or holds an object of any other tag.
vSymTypeVTableShape* vSymTypeUDT::VTableShape() const {
    return vtableShape && vtableShape->tag == kTagVTableShape ? static_cast<vSymTypeVTableShape*>(vtableShape)
                                                               : nullptr;
}

// The base is told about this class first, so that it and its own bases list it as derived. The
// base is then recorded twice: once as a base-class object and once as a BaseMember entry sorted
// in among the members. The entry keeps its offset in bits (byte 4 becomes 32) and its length in
// bits (an 8-byte base becomes 64, and an unknown size of 0xFFFFFFFF stays unknown). Its access is
// the attribute's low two bits.
vSymTypeBaseClass* vSymTypeUDT::AddBaseClass(vSymTypeUDT* base, uint16_t attribute, uint32_t byteOffset) {
    if (base) base->AddDerived(this);
    auto* baseClass = Keep(Owner(), new vSymTypeBaseClass(Owner(), base, attribute));
    baseClass->flags = kSymSizeKnown | kSymFixed;

    uint32_t baseSize = base ? base->size : 0;
    auto* entry = Keep(Owner(), new vSymTypeData(Owner(), "", kDataBaseMember, this, baseClass));
    entry->location[0] = byteOffset * 8;
    entry->location[1] = baseSize == 0xFFFFFFFFu ? 0xFFFFFFFFu : baseSize * 8;
    entry->location[2] = attribute & 3u;
    // The entry counts as sized only when the base itself has kSymSizeKnown.
    entry->flags = kSymFixed | (base && base->HasFlag(kSymSizeKnown) ? kSymSizeKnown : 0);
    baseClass->entry = entry;
    InsertMember(entry);
    return baseClass;
}

// Each call starts a fresh visited list, so classes skipped during this walk are only those
// already reached within it.
void vSymTypeUDT::AddDerived(vSymTypeUDT* derivedClass) {
    Array<vSymTypeUDT*> visited;
    AddDerivedOnce(derivedClass, visited);
}

// Each class of the hierarchy is visited once, so a cyclic hierarchy from
// damaged debug information ends.
void vSymTypeUDT::AddDerivedOnce(vSymTypeUDT* derivedClass, Array<vSymTypeUDT*>& visited) {
    // The derived class is added here without duplicates. The walk then goes up through every
    // BaseMember entry whose type is a base-class object with a base set.
    if (!derivedClass || visited.Contains(this)) return;
    visited.Add(this);
    derived.AddUnique(derivedClass);
    for (vSymTypeData* member : members) {
        if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) continue;
        if (vSymTypeUDT* base = static_cast<vSymTypeBaseClass*>(member->type)->base)
            base->AddDerivedOnce(derivedClass, visited);
    }
}

// Methods go into otherChildren, not into members, so they never take part in the offset ordering.
vSymTypeMethod* vSymTypeUDT::AddMethod(const std::string& methodName, vSymType* functionType, uint32_t methodProperty,
                                       uint32_t access, int32_t vtableOffset, bool fixed) {
    auto* method = Keep(Owner(), new vSymTypeMethod(Owner(), methodName, this, functionType, methodProperty, access,
                                                    vtableOffset));
    method->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    otherChildren.Add(method);
    return method;
}

// The named form passes 1 as the last constructor argument and the unnamed form passes 0. Neither
// form sets kSymSizeKnown.
vSymTypeFriend* vSymTypeUDT::AddFriend(vSymType* friendType, const std::string& friendName, bool fixed) {
    auto* friendObject = Keep(Owner(), new vSymTypeFriend(Owner(), friendName, this, friendType, 1));
    friendObject->flags = fixed ? kSymFixed : 0;
    otherChildren.Add(friendObject);
    return friendObject;
}

vSymTypeFriend* vSymTypeUDT::AddFriend(vSymType* friendType, bool fixed) {
    auto* friendObject = Keep(Owner(), new vSymTypeFriend(Owner(), "", this, friendType, 0));
    friendObject->flags = fixed ? kSymFixed : 0;
    otherChildren.Add(friendObject);
    return friendObject;
}

vSymTypeNested* vSymTypeUDT::AddNested(const std::string& nestedName, vSymType* nestedType, uint32_t access,
                                       bool fixed) {
    // A class nested in itself is refused: nothing is created and the result is nullptr.
    if (nestedType == this) return nullptr;
    auto* nested = Keep(Owner(), new vSymTypeNested(Owner(), nestedName, this, nestedType, access));
    nested->flags = fixed ? kSymFixed : 0;
    otherChildren.Add(nested);
    return nested;
}

// The shape or pointer is stored as given. VTableShape later accepts only an object with the
// vtable-shape tag.
vSymTypeVTable* vSymTypeUDT::AddVTable(vSymType* shapeOrPointer, bool fixed) {
    auto* vtable = Keep(Owner(), new vSymTypeVTable(Owner(), this, shapeOrPointer));
    vtable->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    otherChildren.Add(vtable);
    return vtable;
}

// Entries are deduplicated by table address only, so a second vfptr for the same table is dropped
// even at a different offset.
void vSymTypeUDT::AddVfptr(uint32_t offset, uint32_t tableAddress) {
    for (const Vfptr& v : vfptrs)
        if (v.table == tableAddress) return;
    vfptrs.Add({offset, tableAddress});
}

// Unions keep insertion order. Other types use a binary search for the first member that starts
// later than the new one, which keeps members sorted by bit offset with ties in insertion order.
// With offsets 0, 32, 32 and 64, a new member at 32 is inserted at index 3.
void vSymTypeUDT::InsertMember(vSymTypeData* member) {
    if (IsUnion()) {
        members.Add(member);
        return;
    }
    int low = 0, high = members.Count();
    while (low < high) {  // after every member that does not start later
        int mid = low + (high - low) / 2;
        if (members[mid]->BitOffset() <= member->BitOffset()) low = mid + 1; else high = mid;
    }
    members.InsertAt(low, member);
}

// The location words are bit offset, bit length and access, in that order. GetAccess later returns
// access 0 as public.
vSymTypeData* vSymTypeUDT::NewMember(const std::string& memberName, vSymType* type, uint32_t bitOffset,
                                     uint32_t bitLength, uint32_t access, bool fixed, bool sizeKnown) {
    auto* member = Keep(Owner(), new vSymTypeData(Owner(), memberName, kDataMember, this, type));
    member->location[0] = bitOffset;
    member->location[1] = bitLength;
    member->location[2] = access;
    member->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    InsertMember(member);
    return member;
}

// Only these four property values count as virtual. Any other value, including an unknown one,
// does not.
bool vSymTypeMethod::IsVirtual() const {
    return property == kMethodVirtual || property == kMethodIntroVirtual || property == kMethodPureVirtual ||
           property == kMethodPureIntroVirtual;
}

// The result is true for the two listed generated names. It is also true for a method named like
// the class, or operator=, whose only argument is a reference to a UDT whose short name equals
// className. For class Pt, Pt(Pt&) qualifies but Pt(int) does not.
bool vSymTypeMethod::IsSpecialMethod(const std::string& className) const {
    if (name == "__local_vftable_ctor_closure" || name == "__vecDelDtor") return true;
    if (name != className && name != "operator=") return false;
    // A missing type, or a type that is not a function type, makes the method ordinary.
    if (!functionType || functionType->tag != kTagFunctionType) return false;
    const auto& args = static_cast<const vSymTypeFunctionSignature*>(functionType)->arguments;
    if (args.Count() != 1) return false;
    vSymType* argType = args[0]->type;
    if (!argType || !argType->IsReferenceTo(kTagUDT)) return false;
    vSymType* referenced = argType->GetType();
    return referenced && referenced->GetShortName() == className;
}
