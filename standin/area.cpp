/*
 * Keeps pointers to areas in a vector sorted by start address, with no two areas overlapping.
 * Lookups find an address by binary search on the starts. add, remove and set_bounds keep the
 * order and the no-overlap rule; remove only drops the pointer and does not delete the area.
 */
#include "host/area.h"

#include <algorithm>

namespace host {

size_t areacb_t::UpperBound(uint32_t ea) const {
    // Gives the count of areas that start at or before `ea`. With starts 0x100 and 0x200, `ea`
    // 0x150 gives 1.
    auto it = std::upper_bound(areas_.begin(), areas_.end(), ea,
                               [](uint32_t value, const area_t* a) { return value < a->startEA; });
    return size_t(it - areas_.begin());
}

int areacb_t::get_area_num(uint32_t ea) const {
    size_t i = UpperBound(ea);
    if (i == 0) return -1;
    // Since areas do not overlap, only the last area starting at or before `ea` can hold it.
    return areas_[i - 1]->contains(ea) ? int(i - 1) : -1;
}

area_t* areacb_t::get_area(uint32_t ea) const {
    int i = get_area_num(ea);
    return i < 0 ? nullptr : areas_[size_t(i)];
}

int areacb_t::IndexOf(const area_t* area) const {
    auto it = std::find(areas_.begin(), areas_.end(), area);
    return it == areas_.end() ? -1 : int(it - areas_.begin());
}

bool areacb_t::add(area_t* area) {
    // Refuses a null area, an empty or inverted range, and an area already present.
    if (area == nullptr || area->startEA >= area->endEA || IndexOf(area) >= 0) return false;
    size_t i = UpperBound(area->startEA);
    // Neighbours may touch, where one end equals the next start, but may not overlap.
    if (i > 0 && areas_[i - 1]->endEA > area->startEA) return false;
    if (i < areas_.size() && areas_[i]->startEA < area->endEA) return false;
    areas_.insert(areas_.begin() + std::ptrdiff_t(i), area);
    return true;
}

bool areacb_t::remove(area_t* area) {
    int i = IndexOf(area);
    if (i < 0) return false;
    areas_.erase(areas_.begin() + i);
    return true;
}

bool areacb_t::set_bounds(area_t* area, uint32_t startEA, uint32_t endEA) {
    int i = IndexOf(area);
    if (i < 0 || startEA >= endEA) return false;
    size_t k = size_t(i);
    // Only the neighbours are checked; passing both checks keeps the vector's order valid without
    // re-sorting.
    if (k > 0 && areas_[k - 1]->endEA > startEA) return false;
    if (k + 1 < areas_.size() && areas_[k + 1]->startEA < endEA) return false;
    area->startEA = startEA;
    area->endEA = endEA;
    return true;
}

}  // namespace host
