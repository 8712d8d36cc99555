/*
 * Both lookups scan the records in order and return the first match's index, or -1 when none
 * matches.
 */
#include "output/ImageSections.h"

int SectionTable::IndexOf(uint32_t address) const {
    for (int i = 0; i < Count(); ++i)
        if (records[static_cast<size_t>(i)].Contains(address)) return i;
    return -1;
}

int SectionTable::IndexByName(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (records[static_cast<size_t>(i)].name == name) return i;
    return -1;
}
