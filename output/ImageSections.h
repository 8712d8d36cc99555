// The section records of the analysed image: where each section lies in
// memory and, for ".data", where its initialised part ends. Modules place
// their address ranges by these records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SectionRecord {
    uint32_t start = 0;           // image base + the section's virtual address
    uint32_t end = 0;             // start + virtual size; a section holds start <= a <= end
    std::string name;             // the 8-character name as a string
    uint32_t initialisedEnd = 0;  // ".data" only: just after its last non-zero word; else 0

    bool Contains(uint32_t address) const { return start <= address && address <= end; }
};

class SectionTable {
public:
    std::vector<SectionRecord> records;

    int Count() const { return static_cast<int>(records.size()); }
    bool Empty() const { return records.empty(); }
    // Index of the first section holding `address`, or -1.
    int IndexOf(uint32_t address) const;
    // Index of the first section of that name, or -1.
    int IndexByName(const std::string& name) const;
    const SectionRecord* At(int index) const {
        return index >= 0 && index < Count() ? &records[static_cast<size_t>(index)] : nullptr;
    }
    // Whether the section holding `address` is named ".data".
    bool IsData(int index) const { return At(index) && At(index)->name == ".data"; }
};
