/*
 * Looks up the segments kept in the area table segs by address, by name and by index, and copies a
 * segment's name into a caller buffer.
 */
#include "host/segment.h"

#include <algorithm>
#include <cstring>

namespace host {

areacb_t segs;

segment_t* getseg(uint32_t ea) { return static_cast<segment_t*>(segs.get_area(ea)); }

segment_t* get_segm_by_name(const char* name) {
    if (name == nullptr) return nullptr;
    for (size_t i = 0; i < segs.get_area_qty(); ++i) {
        auto* s = static_cast<segment_t*>(segs.getn_area(i));
        // A linear scan in table order; the first segment whose name is exactly equal wins.
        if (s->name == name) return s;
    }
    return nullptr;
}

size_t get_segm_qty() { return segs.get_area_qty(); }

segment_t* getnseg(size_t n) { return static_cast<segment_t*>(segs.getn_area(n)); }

int get_segm_name(const segment_t* segment, char* buf, size_t bufsize) {
    if (buf != nullptr && bufsize != 0) buf[0] = '\0';
    if (segment == nullptr) return -1;
    if (buf != nullptr && bufsize != 0) {
        size_t n = std::min(segment->name.size(), bufsize - 1);
        std::memcpy(buf, segment->name.data(), n);
        buf[n] = '\0';
    }
    // Answers the full name length even when the copy was cut, so a result of bufsize or more
    // means the buffer was too short.
    return int(segment->name.size());
}

}  // namespace host
