// Adding data members to a UDT. Debug information lists the members of
// anonymous unions and structures flat in their enclosing type; members that
// overlap are regrouped here into anonymous unions (for members sharing an
// offset) and anonymous structures (for a run of members overlaying one).
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeUDT.h"

namespace {

vSymTypeUDT* UnionOf(vSymType* type) {
    vSymTypeUDT* udt = AsUDT(type);
    return udt && udt->IsUnion() ? udt : nullptr;
}

vSymTypeUDT* NewAnonymous(vMsSymType* registry, uint32_t size, uint32_t kind) {
    return registry->CreateUDT("", size, kind, 0, true);
}

}  // namespace

vSymTypeData* vSymTypeUDT::AddMember(const std::string& memberName, vSymType* type, uint32_t bitOffset,
                                     uint32_t bitLength, uint32_t access, bool isStatic, bool fixed, bool sizeKnown) {
    SymDepthGuard guard;
    if (guard.Exceeded()) return nullptr;
    vMsSymType* registry = Owner();
    if (IsUnion() && type && registry) registry->CollectUnion(this);

    if (isStatic) {
        auto* member = new vSymTypeData(registry, memberName, kDataStaticMember, this, type);
        if (registry) registry->Adopt(member);
        member->location[1] = bitLength;
        member->location[2] = access;
        member->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
        otherChildren.Add(member);
        return member;
    }

    vSymTypeUDT* target = this;
    uint32_t targetOffset = bitOffset;
    if (!IsUnion() && registry) {
        vSymTypeData* covering = nullptr;
        int index = -1;
        vSymTypeData* existing = FindMemberByOffset(bitOffset, &covering, &index);
        if (!existing && covering && UnionOf(covering->type)) {
            return AddMemberIntoCoveringUnion(covering, memberName, type, bitOffset, bitLength, access, fixed,
                                              sizeKnown);
        }
        if (existing && existing->dataKind == kDataMember) {
            if (SameType(existing->type, type) && existing->name == memberName) return nullptr;
            if (vSymTypeUDT* overlay = UnionOf(existing->type)) {
                if (overlay->HasMemberNamed(memberName)) return nullptr;
                target = overlay;
            } else {
                target = OverlayMemberWithUnion(existing, index, bitOffset, access, fixed, sizeKnown);
            }
            targetOffset = 0;
        }
    }

    if (target->IsUnion()) {
        for (const vSymTypeData* m : target->members)
            if (m->BitOffset() == targetOffset && m->name == memberName) return nullptr;
    }
    if (target == this) return NewMember(memberName, type, targetOffset, bitLength, access, fixed, sizeKnown);

    vSymTypeData* member = target->NewMember(memberName, type, targetOffset, bitLength, access, fixed, sizeKnown);
    if (bitLength / 8 > target->size) target->size = bitLength / 8;
    return member;
}

// The new member lies inside an anonymous union V without starting at it: it
// joins the structure S that overlays V after V's other members (S is V's
// last member, or is made from it).
vSymTypeData* vSymTypeUDT::AddMemberIntoCoveringUnion(vSymTypeData* covering, const std::string& memberName,
                                                      vSymType* type, uint32_t bitOffset, uint32_t bitLength,
                                                      uint32_t access, bool fixed, bool sizeKnown) {
    vSymTypeUDT* overlay = UnionOf(covering->type);
    vSymTypeUDT* structure = overlay->members.Empty() ? nullptr : AsUDT(overlay->members.Last()->type);
    if (!structure) {
        structure = NewAnonymous(Owner(), overlay->size, kUdtStruct);
        if (!overlay->members.Empty()) {
            vSymTypeData* last = overlay->members.Last();
            overlay->members.RemoveAtKeepOrder(overlay->members.Count() - 1);
            last->parent = structure;
            structure->InsertMember(last);
        }
        overlay->NewMember("", structure, 0, bitLength, access, fixed, sizeKnown);
    }
    const uint32_t innerOffset = bitOffset - covering->BitOffset();
    vSymTypeData* member =
        structure->AddMember(memberName, type, innerOffset, bitLength, access, false, fixed, sizeKnown);
    uint32_t end = static_cast<uint32_t>((uint64_t{innerOffset} + bitLength) / 8);
    if (end > structure->size) structure->size = overlay->size = end;
    return member;
}

// A new member starts where `existing` (at `index`) starts: an anonymous
// union takes the place of `existing` (and, unless it is the last member, of
// the members after it, gathered in an anonymous structure). Answers the union.
vSymTypeUDT* vSymTypeUDT::OverlayMemberWithUnion(vSymTypeData* existing, int index, uint32_t bitOffset,
                                                 uint32_t access, bool fixed, bool sizeKnown) {
    vSymTypeUDT* overlay = NewAnonymous(Owner(), existing->BitLength() / 8, kUdtUnion);
    if (index == members.Count() - 1) {
        members.RemoveAtKeepOrder(index);
        existing->parent = overlay;
        existing->SetBitOffset(0);
        overlay->members.Add(existing);
    } else {
        vSymTypeUDT* structure = NewAnonymous(Owner(), 0, kUdtStruct);
        uint32_t bits = 0;
        // Their offsets become offsets inside the structure, which starts
        // where the union does, as those of members added to it later are.
        for (int i = index; i < members.Count(); ++i) {
            vSymTypeData* moved = members[i];
            moved->parent = structure;
            moved->SetBitOffset(moved->BitOffset() - bitOffset);
            structure->members.Add(moved);
            bits += moved->BitLength();
        }
        members.SetCount(index);
        structure->size = bits / 8;
        overlay->NewMember("", structure, 0, bits, access, fixed, sizeKnown);
        overlay->size = structure->size;
    }
    NewMember("", overlay, bitOffset, overlay->size * 8, access, fixed, sizeKnown);
    return overlay;
}
