/*
 * Records, for one module, the address ranges it occupies in each image section, and owns the
 * module's compiland. Ranges arrive either from the compiland's children through
 * BuildContributions, or from segment records through AddSegmentRange followed by
 * SettleSegmentStarts. Every lookup goes through PartFor. In a data section, PartFor splits the
 * contribution into an initialised and an uninitialised half at the section's initialisedEnd.
 * Queries treat an empty part as absent and answer 0xFFFFFFFF, while ContributionLines prints the
 * non-empty ones for the module log.
 */
#include "output/vModule.h"

#include <algorithm>

#include "host/segment.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

// A size of -1 (unknown, a function made from a public) adds no extent.
uint32_t EndOf(uint32_t start, uint32_t size) {
    // An unknown size makes the end equal the start.
    if (size == 0xFFFFFFFFu) size = 0;
    // The sum is taken in 64 bits and clamped. For example, start 0xFFFFFFF0 with size 0x20 gives
    // 0x100000010, which becomes 0xFFFFFFFF.
    uint64_t end = uint64_t(start) + size;
    return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
}

std::string SegmentNameAt(uint32_t address) {
    // The buffer is terminated first, so it holds an empty string if the lookup writes nothing
    // into it.
    char buffer[32];
    buffer[0] = 0;
    host::get_segm_name(host::getseg(address), buffer, sizeof buffer);
    return buffer;
}

}  // namespace

bool Contribution::RangesContain(uint32_t address) const {
    // Ranges are half-open, so a range's own end address is outside it.
    for (const auto& [from, to] : ranges)
        if (from <= address && address < to) return true;
    return false;
}

// One default Contribution is made per section, which lets a section index be used directly as a
// vector index.
vModule::vModule(std::string name, const SectionTable& sections)
    : name(std::move(name)), sections_(sections), contributions_(static_cast<size_t>(sections.Count())) {}

// The compiland's children stay with the registry; they lose their parent.
vModule::~vModule() {
    // Only children that are vSymTypeHashTable are handed back to the registry before the
    // compiland is deleted.
    if (compiland_ && gSymTypes)
        for (vSymType* child : compiland_->children)
            if (auto* named = dynamic_cast<vSymTypeHashTable*>(child)) gSymTypes->MoveToCompiland(nullptr, named);
    delete compiland_;
}

vSymTypeCompiland* vModule::GetCompiland(bool create) {
    // Without the registry, no compiland is made and null comes back.
    if (!compiland_ && create && gSymTypes) compiland_ = gSymTypes->CreateCompiland(0xFFFFFFFFu);
    return compiland_;
}

void vModule::SetCompiland(vSymTypeCompiland* compiland) {
    // Setting the same pointer again does not delete it.
    if (compiland_ != compiland) delete compiland_;
    compiland_ = compiland;
}

Contribution* vModule::PartFor(int section, uint32_t address, bool create) {
    // A negative index, such as that of an address outside every section, yields null.
    if (section < 0 || section >= static_cast<int>(contributions_.size())) return nullptr;
    Contribution& whole = contributions_[static_cast<size_t>(section)];
    if (!sections_.IsData(section)) return &whole;
    // The parts are only made when writing; reads of a data section that has never been written
    // return the whole, still empty, contribution.
    if (create && !whole.HasParts()) {
        whole.initialised = std::make_unique<Contribution>();
        whole.uninitialised = std::make_unique<Contribution>();
    }
    if (!whole.HasParts()) return &whole;
    // For example, with initialisedEnd 0x405000, address 0x404FF0 selects the initialised part and
    // 0x405000 selects the uninitialised one.
    bool initialised = address < sections_.At(section)->initialisedEnd;
    return initialised ? whole.initialised.get() : whole.uninitialised.get();
}

const Contribution* vModule::PartOf(int section, uint32_t address) const {
    // create is false, so nothing is allocated through this const path.
    Contribution* part = const_cast<vModule*>(this)->PartFor(section, address, false);
    // An empty part counts as absent, so GetStart and GetEnd answer 0xFFFFFFFF for it.
    return part && !part->Empty() ? part : nullptr;
}

void vModule::AddRange(int section, uint32_t start, uint32_t size, bool lowerStart) {
    Contribution* part = PartFor(section, start, true);
    if (!part) return;
    uint32_t end = EndOf(start, size);
    part->ranges.emplace_back(start, end);
    // Without lowerStart the first start stays. Adding 0x401100 and then 0x401000 keeps a start of
    // 0x401100; with lowerStart the start becomes 0x401000. The end always grows to the largest
    // end seen.
    if (part->start == 0 || (lowerStart && start < part->start)) part->start = start;
    part->end = std::max(part->end, end);
}

void vModule::AddSegmentRange(int section, uint32_t start, uint32_t end) {
    if (section < 0 || section >= static_cast<int>(contributions_.size())) return;
    // This goes around PartFor, so the data parts stay unused, and start and end are left for
    // SettleSegmentStarts to set.
    contributions_[static_cast<size_t>(section)].ranges.emplace_back(start, end);
}

void vModule::SettleSegmentStarts() {
    for (Contribution& whole : contributions_) {
        // The start is taken from the first range as added, not from the lowest one.
        whole.start = whole.ranges.empty() ? 0 : whole.ranges.front().first;
        whole.end = 0;
    }
}

bool vModule::BuildContributions() {
    // Without a compiland the flag is not set, so a call after SetCompiland can still build.
    if (contributionsBuilt_ || !compiland_) return false;
    contributionsBuilt_ = true;
    bool added = false;
    for (vSymType* child : compiland_->children) {
        uint32_t address = child ? child->GetAddress() : 0;
        if (address == 0) continue;
        int section = sections_.IndexOf(address);
        if (section < 0) continue;
        // With lowerStart set, the start ends up at the lowest child address.
        AddRange(section, address, child->GetSize(), true);
        added = true;
    }
    return added;
}

uint32_t vModule::GetStart(int section, uint32_t address) const {
    const Contribution* part = PartOf(section, address);
    return part ? part->start : 0xFFFFFFFFu;
}

uint32_t vModule::GetEnd(int section, uint32_t address) const {
    const Contribution* part = PartOf(section, address);
    return part ? part->end : 0xFFFFFFFFu;
}

bool vModule::ContainsAddress(uint32_t address) const {
    // An address outside every section gives index -1, hence a start of 0xFFFFFFFF and false.
    uint32_t start = GetStart(sections_.IndexOf(address), address);
    return start != 0xFFFFFFFFu && address < start;
}

bool vModule::RangesContain(uint32_t address) const {
    const Contribution* part = PartOf(sections_.IndexOf(address), address);
    return part && part->RangesContain(address);
}

uint32_t vModule::TextStart() const {
    int text = sections_.IndexByName(".text");
    const SectionRecord* record = sections_.At(text);
    // The section's own start selects the part whose start is reported.
    return record ? GetStart(text, record->start) : 0xFFFFFFFFu;
}

std::string vModule::ContributionLines() const {
    std::string lines;
    auto line = [&](const Contribution& part, const char* suffix) {
        lines += text::FormatBounded(256, "%08X - %08X %s%s\n", part.start, part.end, SegmentNameAt(part.start).c_str(),
                                     suffix);
    };
    for (const Contribution& whole : contributions_) {
        if (whole.HasParts()) {
            // When the parts exist, the whole contribution of that section is not printed, only
            // its non-empty parts.
            if (whole.initialised && !whole.initialised->Empty()) line(*whole.initialised, "(i)");
            if (whole.uninitialised && !whole.uninitialised->Empty()) line(*whole.uninitialised, "(u)");
        } else if (whole.start != 0) {
            line(whole, "");
        }
    }
    return lines;
}

void vModule::WriteContributionLines(host::qfile* file) const {
    // Nothing is written to a null file.
    if (file) host::qfputs(ContributionLines().c_str(), file);
}
