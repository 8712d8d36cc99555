// Address ranges of the database and the ordered sets that hold them.
//
// An area covers [startEA, endEA): the end is exclusive. The host's segment
// set `segs` (and the function set built on the same class) keeps its areas
// sorted by start and free of overlaps; it does not own them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// "No address".
constexpr uint32_t BADADDR = 0xFFFFFFFFu;

struct area_t {
    uint32_t startEA = 0;
    uint32_t endEA = 0;

    bool contains(uint32_t ea) const { return ea >= startEA && ea < endEA; }
    uint32_t size() const { return endEA - startEA; }
};

class areacb_t {
public:
    // The area containing ea, or null.
    area_t* get_area(uint32_t ea) const;
    // Index of the area containing ea, or -1.
    int get_area_num(uint32_t ea) const;
    size_t get_area_qty() const { return areas_.size(); }
    // The n-th area in address order, or null.
    area_t* getn_area(size_t n) const { return n < areas_.size() ? areas_[n] : nullptr; }

    // Adds an area; false (and nothing added) when it is empty or overlaps one
    // already there.
    bool add(area_t* area);
    // Removes an area; false when it is not in the set.
    bool remove(area_t* area);
    // Moves the bounds of an area of the set; false (and nothing changed) when
    // the new range is empty or would overlap a neighbour.
    bool set_bounds(area_t* area, uint32_t startEA, uint32_t endEA);
    void clear() { areas_.clear(); }

private:
    // Index of the first area whose start is above ea.
    size_t UpperBound(uint32_t ea) const;
    int IndexOf(const area_t* area) const;

    std::vector<area_t*> areas_;
};

// The host's free-function spelling of the same operations.
inline area_t* areacb_t_get_area(const areacb_t* cb, uint32_t ea) { return cb->get_area(ea); }
inline size_t areacb_t_get_area_qty(const areacb_t* cb) { return cb->get_area_qty(); }
inline area_t* areacb_t_getn_area(const areacb_t* cb, size_t n) { return cb->getn_area(n); }

}  // namespace host
