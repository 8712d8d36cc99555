// Look-ups on a UDT used by operand typing, call targets and the printer.
#include "support/text.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Answers the base-class record only for a BaseMember whose type carries the base-class tag; any
// other member, including a BaseMember with no type, gives null, so the callers below use it as a
// filter.
vSymTypeBaseClass* BaseClassOf(const vSymTypeData* member) {
    if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) return nullptr;
    return static_cast<vSymTypeBaseClass*>(member->type);
}

vSymTypeUDT* BaseUDTOf(const vSymTypeData* member) {
    vSymTypeBaseClass* baseClass = BaseClassOf(member);
    return baseClass ? baseClass->base : nullptr;
}

}  // namespace

// The binary search relies on the member list being ordered by bit offset, as InsertMember keeps
// it outside a union.
vSymTypeData* vSymTypeUDT::FindMemberByOffset(uint32_t bitOffset, vSymTypeData** covering, int* index) const {
    if (covering) *covering = nullptr;
    if (index) *index = -1;
    int low = 0, high = members.Count();
    // When the loop ends, low counts the members starting at or before the offset, so i is the
    // last of them; among equal offsets that is the last one. Example: offsets 0, 32, 64 and a
    // query of 40 give low 2 and i 1, the member at 32.
    while (low < high) {  // first member starting after the offset
        int mid = low + (high - low) / 2;
        if (members[mid]->BitOffset() <= bitOffset) low = mid + 1; else high = mid;
    }
    int i = low - 1;
    if (i < 0) return nullptr;
    vSymTypeData* member = members[i];
    if (member->BitOffset() == bitOffset) {
        if (index) *index = i;
        return member;
    }
    uint32_t length = member->BitLength();
    // A zero or unknown length counts as one bit, so such a member covers only its own start.
    if (length == 0 || length == kNone) length = 1;
    // The subtraction cannot wrap because the chosen member starts at or before the offset.
    // Continuing the example, a 32-bit member at 32 covers 40, since 40 - 32 = 8 < 32, and is
    // reported in covering.
    if (bitOffset - member->BitOffset() < length) {
        if (covering) *covering = member;
        if (index) *index = i;
    }
    return nullptr;
}

vSymTypeUDT* vSymTypeUDT::FindInnermostUDT(uint32_t& byteOffset) {
    SymDepthGuard guard;
    // Bases and embedded UDTs are searched by recursion, bounded by the depth guard; array
    // elements are followed by the loop, bounded at 64 hops.
    if (guard.Exceeded()) return nullptr;
    vSymTypeUDT* udt = this;
    uint32_t offset = byteOffset;
    for (int hops = 0; hops < 64; ++hops) {
        if (offset >= udt->size) return nullptr;
        // A class with a vtable shape is the answer when the offset is one of its vfptrs or its
        // start.
        if (udt->vtableShape && (udt->GetVTableAt(offset) != kNone || offset == 0)) {
            byteOffset = offset;
            return udt;
        }
        // The offset is widened to 64 bits so that multiplying by 8 cannot overflow.
        const uint64_t target = uint64_t{offset} * 8;
        vSymTypeUDT* element = nullptr;
        for (vSymTypeData* member : udt->members) {
            const uint64_t start = member->BitOffset();
            if (vSymTypeUDT* base = BaseUDTOf(member)) {
                if (start <= target && target < start + uint64_t{base->size} * 8) {
                    byteOffset = offset;  // the same offset, searched in the base
                    return base->FindInnermostUDT(byteOffset);
                }
            }
            if (vSymTypeUDT* inner = AsUDT(member->type)) {
                if (start <= target && target < start + uint64_t{inner->size} * 8) {
                    // Example: an embedded UDT at bit 64 (byte 8) with a target of byte 12 gives
                    // an inner offset of 4.
                    uint32_t innerOffset = static_cast<uint32_t>((target - start) / 8);
                    vSymTypeUDT* found = inner->FindInnermostUDT(innerOffset);
                    // An anonymous result is not answered; the enclosing class is answered
                    // instead, with the original offset.
                    if (found && !found->name.empty()) {
                        byteOffset = innerOffset;
                        return found;
                    }
                    byteOffset = offset;
                    return udt;
                }
            }
            if (member->type && member->type->tag == kTagArrayType) {
                vSymTypeUDT* elementUDT = AsUDT(static_cast<vSymTypeArray*>(member->type)->element);
                if (elementUDT && elementUDT->size && start <= target && target < start + member->BitLength()) {
                    // The offset becomes one inside a single element. Example: 12-byte elements
                    // from byte 16 and a target of 40 give (40 - 16) % 12 = 0, the start of the
                    // third element.
                    offset = static_cast<uint32_t>((target - start) / 8) % elementUDT->size;
                    element = elementUDT;
                    break;
                }
            }
            if (start == target) {
                byteOffset = offset;
                return udt;
            }
        }
        // When no array element holds the offset, this class is the answer, whether or not a
        // member starts there.
        if (!element) {
            byteOffset = offset;
            return udt;
        }
        udt = element;  // continue inside the array element
    }
    return nullptr;
}

uint32_t vSymTypeUDT::GetVTableAt(uint32_t offset) const {
    // A linear search; when two vfptrs share an offset, the first one listed wins.
    for (const Vfptr& v : vfptrs)
        if (v.offset == offset) return v.table;
    return kNone;
}

uint32_t vSymTypeUDT::GetVTableByIndex(int index) const {
    return index >= 0 && index < vfptrs.Count() ? vfptrs[index].table : kNone;
}

// Searches this class, then the base at `offset` (with the offset taken
// relative to that base), and so on down the hierarchy.
vSymTypeMethod* vSymTypeUDT::FindVirtualMethod(uint32_t offset, int32_t vtableOffset) {
    vSymTypeUDT* udt = this;
    // The walk ends after 64 levels, at a match, or when no base starts at the current offset.
    for (int hops = 0; udt && hops < 64; ++hops) {
        for (vSymType* child : udt->otherChildren) {
            if (child->tag == kTagMethod && static_cast<vSymTypeMethod*>(child)->vtableOffset == vtableOffset)
                return static_cast<vSymTypeMethod*>(child);
        }
        vSymTypeBaseClass* baseClass = udt->FindBaseAtOffset(offset);
        if (!baseClass) return nullptr;
        // Example: an offset of 8 into a base entry at bit 64 becomes offset 0 inside that base. A
        // base with no entry leaves the offset unchanged.
        offset -= baseClass->entry ? baseClass->entry->BitOffset() / 8 : 0;
        udt = baseClass->base;
    }
    return nullptr;
}

vSymTypeBaseClass* vSymTypeUDT::FindBaseAtOffset(uint32_t byteOffset) const {
    // Only a base starting exactly at the offset matches, not one whose extent merely covers it.
    if (byteOffset >= size) return nullptr;
    for (const vSymTypeData* member : members) {
        vSymTypeBaseClass* baseClass = BaseClassOf(member);
        if (baseClass && member->BitOffset() == uint64_t{byteOffset} * 8) return baseClass;
    }
    return nullptr;
}

vSymTypeUDT* vSymTypeUDT::GetPrimaryBase() {
    // A class with its own vtable shape, or with no members, is its own primary base. Otherwise
    // the first member decides, whether it is a base or an embedded UDT at offset 0.
    if (vtableShape || members.Empty()) return this;
    const vSymTypeData* first = members[0];
    if (vSymTypeUDT* base = BaseUDTOf(first)) return base;
    if (first->dataKind == kDataMember && first->BitOffset() == 0)
        if (vSymTypeUDT* inner = AsUDT(first->type)) return inner;
    return this;
}

int vSymTypeUDT::CountBases() const {
    int count = 0;
    while (count < members.Count() && members[count]->dataKind == kDataBaseMember) ++count;
    return count;
}

vSymTypeUDT* vSymTypeUDT::GetBase(int index) const {
    return index >= 0 && index < CountBases() ? BaseUDTOf(members[index]) : nullptr;
}

// The walks over the bases visit each class once, so a cyclic hierarchy
// from damaged debug information ends quickly.
bool vSymTypeUDT::IsDerivedFrom(const std::string& baseName) const {
    Array<const vSymTypeUDT*> visited;
    return IsDerivedFrom(baseName, visited);
}

bool vSymTypeUDT::IsDerivedFrom(const std::string& baseName, Array<const vSymTypeUDT*>& visited) const {
    // A class already seen answers false, so each class is searched once.
    if (visited.Contains(this)) return false;
    visited.Add(this);
    for (const vSymTypeData* member : members) {
        vSymTypeUDT* base = BaseUDTOf(member);
        if (base && (base->name == baseName || base->IsDerivedFrom(baseName, visited))) return true;
    }
    return false;
}

uint32_t vSymTypeUDT::GetBaseClassOffset(const std::string& baseName) const {
    Array<const vSymTypeUDT*> visited;
    return GetBaseClassOffset(baseName, visited);
}

// Each base's own bases are searched before the base itself is compared.
uint32_t vSymTypeUDT::GetBaseClassOffset(const std::string& baseName, Array<const vSymTypeUDT*>& visited) const {
    // Zero stands both for not found and for the class itself. At the call below, only a nonzero
    // result counts as found, so a match at inner offset 0 falls through to the name compare.
    if (visited.Contains(this) || baseName == GetShortName()) return 0;
    visited.Add(this);
    for (const vSymTypeData* member : members) {
        // Stops at the first non-base member, relying on bases coming first. Example: C has base B
        // at byte 8 and B has base A at byte 4, so C asked for A answers 8 + 4 = 12.
        if (member->dataKind != kDataBaseMember) break;
        vSymTypeUDT* base = BaseUDTOf(member);
        if (!base) continue;
        uint32_t offset = member->BitOffset() / 8;
        if (uint32_t inner = base->GetBaseClassOffset(baseName, visited)) return offset + inner;
        if (base->name == baseName) return offset;
    }
    return 0;
}

bool vSymTypeUDT::HasMemberNamed(const std::string& memberName) const {
    // Only the member list is searched; static members, which live in otherChildren, are not.
    for (const vSymTypeData* member : members)
        if (member->name == memberName) return true;
    return false;
}

bool vSymTypeUDT::HasDestructor() const {
    // Any method whose name starts with a tilde counts as a destructor.
    for (const vSymType* child : otherChildren)
        if (child->tag == kTagMethod && text::StartsWith(static_cast<const vSymTypeMethod*>(child)->name, "~"))
            return true;
    return false;
}

bool vSymTypeUDT::IsVirtualMethod(const std::string& methodName) const {
    for (const vSymType* child : otherChildren) {
        if (child->tag != kTagMethod) continue;
        auto* method = static_cast<const vSymTypeMethod*>(child);
        if (method->name == methodName && method->IsVirtual()) return true;
    }
    return false;
}

bool vSymTypeUDT::IsStaticMethod(const std::string& methodName) const {
    for (const vSymType* child : otherChildren) {
        if (child->tag != kTagMethod) continue;
        auto* method = static_cast<const vSymTypeMethod*>(child);
        // Only the plain static property counts.
        if (method->name == methodName && method->property == kMethodStatic) return true;
    }
    return false;
}

int vSymTypeUDT::CountOrdinaryMethods() const {
    // The short class name is computed once and used to tell each method's special forms apart.
    const std::string className = GetShortName();
    int count = 0;
    for (const vSymType* child : otherChildren) {
        if (child->tag != kTagMethod) continue;
        auto* method = static_cast<const vSymTypeMethod*>(child);
        if (!method->IsSpecialMethod(className) && !method->IsPureVirtual()) ++count;
    }
    return count;
}

vSymTypeUDT* vSymTypeUDT::FindDerivedLargerThan(uint32_t byteSize) const {
    // Answers the first class in the derived list, direct or indirect, whose size is strictly
    // larger; list order decides between candidates.
    for (vSymTypeUDT* d : derived)
        if (d->size > byteSize) return d;
    return nullptr;
}
