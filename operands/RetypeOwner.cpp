// Retyping the symbol a leaf's type was taken from: a structure member, an
// argument or the return value of a function type, or a data symbol.
#include "operands/MemberPath.h"
#include "operands/MemberWalk.h"
#include "symbols/vMsSymType.h"

namespace operands {

namespace {

// Sizes read from debug information may be as large as 32 bits allow; in
// bits they are kept in 64 and clamped where they are stored.
uint32_t Clamp32(uint64_t value) { return value > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(value); }

// Removes the data members of `container` other than `kept` that lie
// wholly inside the bit range [start, end). Base-class entries stay: their
// base-class objects refer to them.
void RemoveMembersInside(vSymTypeUDT* container, const vSymTypeData* kept, uint64_t start, uint64_t end) {
    for (int i = container->members.Count() - 1; i >= 0; --i) {
        vSymTypeData* member = container->members[i];
        if (member == kept || member->dataKind == kDataBaseMember) continue;
        const uint64_t memberStart = member->BitOffset();
        if (memberStart < start || memberStart + MemberBits(member) > end) continue;
        container->members.RemoveAtKeepOrder(i);
        if (vMsSymType* registry = member->Owner()) registry->DeleteObject(member);
        else delete member;
    }
}

// The member of `structure` at byte `offset` takes `type`: a smaller type
// shortens it, a larger one swallows the members it now covers and may
// enlarge the structure that holds it.
bool RetypeMember(vSymTypeUDT* structure, int32_t offset, vSymType* type, bool* sizeChanged) {
    vSymTypeUDT* container = nullptr;
    vSymType* found = LocateMember(structure, offset, &container);
    if (!found || found->tag != kTagData || !container) return false;
    auto* member = static_cast<vSymTypeData*>(found);
    const uint64_t oldSize = SizeOf(member->type);
    const uint64_t newSize = SizeOf(type);
    member->SetType(type);
    if (newSize == oldSize) return true;
    const uint64_t start = member->BitOffset();
    const uint64_t end = start + newSize * 8;
    member->location[1] = Clamp32(newSize * 8);
    if (newSize > oldSize) {
        RemoveMembersInside(container, member, start, end);
        if (end > uint64_t{container->size} * 8) {
            container->size = Clamp32((end + 7) / 8);
            *sizeChanged = true;
        }
    }
    return true;
}

// The argument at `index` of a function type (the return value for -1)
// takes `type` only when the size stays the same.
bool RetypeArgument(vSymTypeFunctionSignature* signature, int32_t index, vSymType* type) {
    vSymType* slot = nullptr;
    if (index == -1) slot = signature;
    else if (index >= 0 && index < signature->arguments.Count()) slot = signature->arguments[index];
    if (!slot) return false;
    vSymType* old = index == -1 ? signature->returnType : slot->GetType();
    if (SizeOf(old) != SizeOf(type)) return false;
    slot->SetType(type);
    return true;
}

}  // namespace

bool RetypeOwner(const TypeRef& ref, vSymType* type, bool* sizeChanged) {
    bool changed = false;
    bool took = false;
    if (ref.owner) {
        switch (ref.owner->tag) {
            case kTagUDT:
                took = RetypeMember(static_cast<vSymTypeUDT*>(ref.owner), ref.index, type, &changed);
                break;
            case kTagFunctionType:
                took = RetypeArgument(static_cast<vSymTypeFunctionSignature*>(ref.owner), ref.index, type);
                break;
            case kTagData: {
                vSymType* old = ref.owner->GetType();
                changed = SizeOf(old) != SizeOf(type);
                ref.owner->SetType(type);
                took = true;
                break;
            }
            default:
                break;
        }
    }
    if (sizeChanged) *sizeChanged = changed;
    return took;
}

}  // namespace operands
