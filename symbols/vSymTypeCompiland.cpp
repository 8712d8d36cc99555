#include "symbols/vSymTypeCompiland.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "symbols/vMsSymType.h"

vSymType* vSymTypeCompiland::GetChild(int index) const {
    return index >= 0 && index < children.Count() ? children[index] : nullptr;
}

std::string vSymTypeCompiland::ModuleName() const {
    return Owner() ? Owner()->GetModuleName(static_cast<int>(moduleIndex)) : std::string();
}

void vSymTypeCompiland::SortChildren(const vSectionKeyFn& sectionKey) {
    struct Keyed {
        int section;
        uint32_t address;
        vSymType* child;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(children.Count()));
    for (vSymType* child : children) {
        uint32_t address = child->GetAddress();
        keyed.push_back({sectionKey ? sectionKey(address) : 0, address, child});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.section != b.section ? a.section < b.section : a.address < b.address;
    });
    for (size_t i = 0; i < keyed.size(); ++i) children[static_cast<int>(i)] = keyed[i].child;
}

void vSymTypeThunk::Detach() {
    if (parent) parent->RemoveChild(this);
}

void vSymTypeThunk::Dump(host::qfile* file) const {
    host::qfputs(text::FormatBounded(256, "%08X %s: Name: %s, Size: %d\n", address, GetTagName(), name.c_str(),
                                        static_cast<int>(length))
                        .c_str(),
                    file);
}
