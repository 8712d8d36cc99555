/*
 * Keeps a compiland's children in load order until SortChildren orders them by (section key,
 * address). From then on, AddChild inserts each new child at its sorted place using the stored key
 * function. Thunks remove themselves from their parent and dump their address, name and length.
 */
#include "symbols/vSymTypeCompiland.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "symbols/vMsSymType.h"

vSymType* vSymTypeCompiland::GetChild(int index) const {
    return index >= 0 && index < children.Count() ? children[index] : nullptr;
}

std::string vSymTypeCompiland::ModuleName() const {
    // The cast turns the unsigned -1 meaning "no module" into -1 for GetModuleName.
    return Owner() ? Owner()->GetModuleName(static_cast<int>(moduleIndex)) : std::string();
}

void vSymTypeCompiland::AddChild(vSymType* child) {
    if (!sectionKey_) {
        children.Add(child);
        return;
    }
    const int key = sectionKey_(child->GetAddress());
    const uint32_t address = child->GetAddress();
    auto before = [&](const vSymType* other) {
        int otherKey = sectionKey_(other->GetAddress());
        return key != otherKey ? key < otherKey : address < other->GetAddress();
    };
    int low = 0;
    int high = children.Count();
    // The test is strict, so a child equal in key and address to the last one is appended after
    // it.
    if (high > 0 && !before(children[high - 1])) {
        children.Add(child);  // the usual case: at or after the last one
        return;
    }
    // Finds the first child ordered after the new one, so the new child lands after its equals.
    // With children (0,0x10), (0,0x20), (1,0x5), a new (0,0x20) goes in at index 2.
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (before(children[middle])) high = middle;
        else low = middle + 1;
    }
    children.InsertAt(low, child);
}

void vSymTypeCompiland::SortChildren(const SectionKeyFn& sectionKey) {
    // A constant-zero key is stored even when none is given. This makes KeepsOrder true, and later
    // children are then ordered by address alone.
    sectionKey_ = sectionKey ? sectionKey : SectionKeyFn([](uint32_t) { return 0; });
    struct Keyed {
        int section;
        uint32_t address;
        vSymType* child;
    };
    // Each child's key is computed once here rather than in every comparison.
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
