/*
 * Reads the variable-size parts of type records: numeric leaves and names in length-prefixed or
 * NUL-terminated form. Each reader reports how many bytes it consumed, so the field-list walkers
 * can step to the next subrecord by adding that size to where the part began. Reads past the end
 * of the view give zero values, zero sizes or shortened text.
 */
#include "debuginfo/CvNumeric.h"

CvNumeric ReadNumericLeaf(ByteView record, uint64_t offset) {
    uint16_t first = record.U16(offset);
    // A first word below 0x8000 is the value itself, so bytes 10 00 give 16 with size 2.
    if (first < 0x8000) return {first, 2};
    switch (first) {
        // The signed kinds are sign-extended into 32 bits: 0x8000 followed by 0xFE gives
        // 0xFFFFFFFE with size 3.
        case 0x8000: return {static_cast<uint32_t>(static_cast<int8_t>(record.U8(offset + 2))), 3};
        case 0x8001: return {static_cast<uint32_t>(static_cast<int16_t>(record.U16(offset + 2))), 4};
        case 0x8002: return {record.U16(offset + 2), 4};
        case 0x8003:
        case 0x8004: return {record.U32(offset + 2), 6};
        // Real, complex and 64-bit kinds keep no value; only their sizes are given, so callers can
        // step past them.
        case 0x8005: return {0, 2 + 4};   // real32
        case 0x8006: return {0, 2 + 8};   // real64
        case 0x8007: return {0, 2 + 10};  // real80
        case 0x8008: return {0, 2 + 16};  // real128
        case 0x8009:
        case 0x800A: return {0, 2 + 8};   // (unsigned) quad word
        case 0x800B: return {0, 2 + 6};   // real48
        case 0x800C: return {0, 2 + 8};   // complex32
        case 0x800D: return {0, 2 + 16};  // complex64
        case 0x800E: return {0, 2 + 20};  // complex80
        case 0x800F: return {0, 2 + 32};  // complex128
        // The string's size comes from the 16-bit count after the kind word, plus both words.
        case 0x8010: return {0, 2 + 2 + uint32_t(record.U16(offset + 2))};  // variable-length string
        // Unknown kinds from 0x8000 up count as two bytes with value 0.
        default: return {0, 2};
    }
}

std::string ReadLengthPrefixedName(ByteView record, uint64_t offset, uint32_t* consumed) {
    if (offset >= record.Size()) {
        if (consumed) *consumed = 0;
        return {};
    }
    uint64_t length = record.U8(offset);
    // A length byte that runs past the view is clipped. With size 10, offset 7 and a length byte
    // of 5, only 2 bytes remain, so 2 are read and 3 consumed.
    uint64_t available = record.Size() - offset - 1;
    if (length > available) length = available;
    if (consumed) *consumed = static_cast<uint32_t>(1 + length);
    return std::string(reinterpret_cast<const char*>(record.Data() + offset + 1), length);
}

std::string ReadCName(ByteView record, uint64_t offset, uint32_t* consumed) {
    if (offset >= record.Size()) {
        if (consumed) *consumed = 0;
        return {};
    }
    bool terminated = false;
    std::string_view text = record.TextAt(offset, &terminated);
    // The NUL is counted as consumed only when one ends the text inside the view.
    if (consumed) *consumed = static_cast<uint32_t>(terminated ? text.size() + 1 : text.size());
    return std::string(text);
}
