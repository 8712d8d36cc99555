// Segments of the database, as an interactive disassembler shows them: one
// per section of the image, named as the section. When the import address
// table lies inside another section and the image has no ".idata" section,
// the table becomes a segment of its own named ".idata" and the section
// around it is split into the parts before and after it.
//
// A segment ends at its start plus the section's size rounded up to the
// section alignment (exclusive end, as every area).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/area.h"

namespace host {

struct segment_t : area_t {
    std::string name;
    int sectionIndex = -1;         // index in the image's section table
    uint32_t characteristics = 0;  // the section's flags
    uint32_t rawOffset = 0;        // file offset of the byte at startEA
    uint32_t rawSize = 0;          // bytes of file data from startEA on; the rest reads as 0

    bool IsCode() const { return (characteristics & 0x20) != 0; }
};

// The segments of the current database in address order.
extern areacb_t segs;

// The segment containing an address, or null.
segment_t* getseg(uint32_t ea);
// The first segment (in address order) of that name, or null.
segment_t* get_segm_by_name(const char* name);
size_t get_segm_qty();
// The n-th segment in address order, or null.
segment_t* getnseg(size_t n);
// Copies the segment's name into `buf` (cut to `bufsize` - 1 characters).
// Answers the length of the name, or -1 (and an empty buffer) for no segment.
int get_segm_name(const segment_t* segment, char* buf, size_t bufsize);

}  // namespace host
