#include "output/ModuleList.h"

#include <algorithm>
#include <string>

#include "host/xrefs.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The folder part of a module name (up to and including its last slash of
// either kind, since the names come from Windows and other systems).
std::string FolderOf(const std::string& name) {
    size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace

vModule* ModuleList::Add(std::unique_ptr<vModule> module) {
    modules_.push_back(std::move(module));
    userCodeKnown_ = false;
    return modules_.back().get();
}

void ModuleList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    modules_.erase(modules_.begin() + index);
    userCodeKnown_ = false;
}

void ModuleList::Clear() {
    modules_.clear();
    userCodeKnown_ = false;
}

void ModuleList::Sort() {
    std::stable_sort(modules_.begin(), modules_.end(), [](const auto& a, const auto& b) {
        uint32_t x = a->TextStart(), y = b->TextStart();
        return x < y;  // kNone (no ".text") sorts last
    });
    userCodeKnown_ = false;
}

void ModuleList::AlignDataStarts() {
    const SectionRecord* first = sections_.At(0);
    if (!first || first->name != ".data") return;
    int data = 0;
    for (int i = 0; i + 1 < Count(); ++i) {
        uint32_t end = At(i)->GetEnd(data, 0);
        if (end == kNone) continue;
        auto* part = const_cast<Contribution*>(At(i + 1)->PartOf(data, end));
        if (!part || end < part->start) continue;
        // The first range at or after the previous module's end (the end is
        // exclusive, so a range starting there does not overlap it).
        for (const auto& [from, to] : part->ranges) {
            if (from >= end) {
                part->start = from;
                break;
            }
        }
    }
}

// The first module k whose start in the address's section (part) lies after
// it; before the first module, the first; after all of them, the last. Code
// goes to the module before k. Data goes to the module whose code refers to
// it first, when that is k or the nearest module before k, else to the
// nearest module before k that has data in the same section. Data after every
// start is placed by the same rule: global data of the debug information has
// no module, so in a part of ".data" that holds only such data (the
// initialised globals of a program whose modules have no static data) no
// module starts at all, and the last module would take every global.
vModule* ModuleList::FindModuleForAddress(uint32_t address) const {
    if (Empty()) return nullptr;
    int section = sections_.IndexOf(address);
    int k = Count();
    for (int i = 0; i < Count(); ++i) {
        uint32_t start = At(i)->GetStart(section, address);
        if (start != kNone && start > address) {
            k = i;
            break;
        }
    }
    if (k == 0) return At(0);
    vModule* previous = At(k - 1);
    const SectionRecord* record = sections_.At(section);
    if (!record || record->name == ".text") return previous;

    int text = sections_.IndexByName(".text");
    const SectionRecord* textRecord = sections_.At(text);
    uint32_t reference = kNone;
    host::xrefblk_t xref;
    for (bool ok = xref.first_to(address, host::XREF_ALL); ok; ok = xref.next_to()) {
        if (textRecord && textRecord->Contains(xref.from)) {
            reference = xref.from;
            break;
        }
    }
    if (reference == kNone) return previous;
    for (int j = std::min(k, Count() - 1); j >= 0; --j) {
        vModule* module = At(j);
        const Contribution* code = textRecord ? module->PartOf(text, reference) : nullptr;
        if (code && code->RangesContain(reference)) return module;
        if (j < k && module->PartOf(section, address)) return module;
    }
    return previous;
}

vModule* ModuleList::FindModuleContaining(uint32_t address) const {
    for (const auto& module : modules_)
        if (module->RangesContain(address)) return module.get();
    return nullptr;
}

void ModuleList::ComputeUserCode() const {
    if (userCodeKnown_) return;
    userCodeKnown_ = true;
    userStart_ = userEnd_ = 0;
    const SectionRecord* text = sections_.At(sections_.IndexByName(".text"));
    if (!text) return;
    userStart_ = text->start;
    userEnd_ = text->end;
    if (Empty() || At(0)->TextStart() == kNone) return;  // no module: the whole ".text"
    userStart_ = At(0)->TextStart();
    std::string folder = FolderOf(At(0)->name);
    for (int i = 1; i < Count(); ++i) {
        uint32_t start = At(i)->TextStart();
        if (start == kNone) break;
        if (At(i)->name.find(folder) == std::string::npos) {
            if (start > userStart_) userEnd_ = start - 1;
            break;
        }
    }
}

uint32_t ModuleList::UserCodeStart() const {
    ComputeUserCode();
    return userStart_;
}

uint32_t ModuleList::UserCodeEnd() const {
    ComputeUserCode();
    return userEnd_;
}

bool ModuleList::IsInUserCode(uint32_t address) const {
    ComputeUserCode();
    return userStart_ != 0 && userStart_ <= address && address <= userEnd_;
}
