// The list of output modules of the loaded debug information, kept in the
// order of their code: placing symbols into modules, aligning the starts of
// their data, and the user-code range (the program's own code, without the
// libraries linked in).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "output/ImageSections.h"
#include "output/vModule.h"

class ModuleList {
public:
    explicit ModuleList(const SectionTable& sections) : sections_(sections) {}

    const SectionTable& Sections() const { return sections_; }
    int Count() const { return static_cast<int>(modules_.size()); }
    bool Empty() const { return modules_.empty(); }
    vModule* At(int index) const {
        return index >= 0 && index < Count() ? modules_[static_cast<size_t>(index)].get() : nullptr;
    }
    vModule* Add(std::unique_ptr<vModule> module);
    // Deletes the module at `index`; the others keep their order.
    void RemoveAt(int index);
    void Clear();

    // Orders the modules by the start of their ".text" contribution; modules
    // without one follow, in their previous order.
    void Sort();
    // Raises the start of each module's initialised ".data" part that lies
    // at or before the end of the previous module's.
    void AlignDataStarts();
    // Moves each module's uninitialised ".data" that reaches into the next
    // module's into that module.
    void AlignDataRanges();

    // The module whose code or data should hold `address`: see the .cpp.
    vModule* FindModuleForAddress(uint32_t address) const;
    // The first module one of whose ranges holds `address`, or null.
    vModule* FindModuleContaining(uint32_t address) const;

    // The user-code range [start, end] (end inclusive), computed on first use:
    // from the first module's ".text" start to the end of ".text", lowered to
    // just before the first later module from another folder.
    uint32_t UserCodeStart() const;
    uint32_t UserCodeEnd() const;
    bool IsInUserCode(uint32_t address) const;
    // Forgets the user-code range (after the modules change).
    void ResetUserCode() { userCodeKnown_ = false; }

private:
    void ComputeUserCode() const;

    const SectionTable& sections_;
    std::vector<std::unique_ptr<vModule>> modules_;
    mutable bool userCodeKnown_ = false;
    mutable uint32_t userStart_ = 0, userEnd_ = 0;
};
