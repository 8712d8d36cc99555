/*
 * Reads bytes of the current database as little-endian numbers. A byte with no value, or a read
 * made with no database open, gives 0. Multi-byte reads take the raw run in one step when enough
 * bytes are contiguous, and otherwise read byte by byte.
 */
#include "host/bytes.h"

#include <cstring>

#include "standin/database.h"

namespace host {
namespace {

// Reads `size` bytes (at most 8) into a little-endian number.
uint64_t ReadLittleEndian(uint32_t ea, unsigned size) {
    Database* db = CurrentDatabase();
    if (db == nullptr) return 0;
    uint32_t available = 0;
    const uint8_t* p = db->RawAt(ea, &available);
    uint64_t value = 0;
    // Fast path: RawAt gives at least `size` contiguous bytes.
    if (p != nullptr && available >= size) {
        for (unsigned i = 0; i < size; ++i) value |= uint64_t(p[i]) << (8 * i);
        return value;
    }
    // Slow path: each missing byte reads as 0, so a value of 4 bytes with only 2 present keeps its
    // low two bytes. The address wraps at 32 bits.
    for (unsigned i = 0; i < size; ++i) value |= uint64_t(get_byte(uint32_t(ea + i))) << (8 * i);
    return value;
}

}  // namespace

uint8_t get_byte(uint32_t ea) {
    Database* db = CurrentDatabase();
    if (db == nullptr) return 0;
    uint32_t available = 0;
    const uint8_t* p = db->RawAt(ea, &available);
    return p != nullptr ? *p : 0;
}

uint16_t get_word(uint32_t ea) { return uint16_t(ReadLittleEndian(ea, 2)); }
uint32_t get_long(uint32_t ea) { return uint32_t(ReadLittleEndian(ea, 4)); }
uint64_t get_qword(uint32_t ea) { return ReadLittleEndian(ea, 8); }

bool get_many_bytes(uint32_t ea, void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    Database* db = CurrentDatabase();
    bool complete = true;
    for (size_t i = 0; i < size; ++i) {
        const uint32_t a = uint32_t(ea + i);
        out[i] = get_byte(a);
        // The buffer is always filled. The result is false when any address lies in no segment;
        // this is judged by segment, not by has_value.
        if (db == nullptr || db->SegmentIndex(a) < 0) complete = false;
    }
    return complete;
}

bool has_value(uint32_t ea) {
    Database* db = CurrentDatabase();
    uint32_t available = 0;
    return db != nullptr && db->RawAt(ea, &available) != nullptr;
}

}  // namespace host
