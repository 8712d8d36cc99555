#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"

// In a union every member should start at offset 0. A member at a non-zero
// offset belongs, with the members before it back to the last one at offset
// 0, to a structure overlaid on the union; each such run moves into a new
// anonymous structure that takes its place as one unnamed member.
void RepairUnion(vSymTypeUDT* unionType) {
    if (!unionType || !unionType->Owner()) return;
    vMsSymType* registry = unionType->Owner();
    auto& members = unionType->members;
    int i = 0;
    while (i < members.Count()) {
        if (members[i]->BitOffset() == 0) {
            ++i;
            continue;
        }
        int first = i > 0 ? i - 1 : i;
        int last = i;
        while (last + 1 < members.Count() && members[last + 1]->BitOffset() != 0) ++last;

        uint32_t bits = 0;
        for (int k = first; k <= last; ++k) bits += members[k]->BitLength();
        vSymTypeUDT* structure = registry->CreateUDT("", bits / 8, kUdtStruct, 0, true);
        const vSymTypeData* lead = members[first];
        auto* overlay = new vSymTypeData(registry, "", kDataMember, unionType, structure);
        registry->Adopt(overlay);
        overlay->location[1] = bits;
        overlay->location[2] = lead->StoredAccess();
        overlay->flags = lead->flags;

        for (int k = first; k <= last; ++k) {
            members[k]->parent = structure;
            structure->InsertMember(members[k]);
        }
        for (int k = last; k > first; --k) members.RemoveAtKeepOrder(k);
        members[first] = overlay;
        i = first + 1;
    }
}
