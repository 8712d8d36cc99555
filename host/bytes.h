// Bytes of the current database by virtual address, little-endian. A byte
// past a section's file data, or outside every segment, reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

uint8_t get_byte(uint32_t ea);
uint16_t get_word(uint32_t ea);
uint32_t get_long(uint32_t ea);
uint64_t get_qword(uint32_t ea);

// Copies `size` bytes from ea on; false (the buffer still filled, with 0 for
// missing bytes) when one of them lies outside every segment.
bool get_many_bytes(uint32_t ea, void* buffer, size_t size);

// True when ea lies in a segment and inside its section's file data.
bool has_value(uint32_t ea);

}  // namespace host
