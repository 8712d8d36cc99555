// Hand-built CodeView records for the record reader tests: type records
// (with their field lists), symbol records and line blocks, in the 16-bit,
// length-prefixed ("_ST") and NUL-terminated forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/debuginfo/PdbTestSupport.h"

// Appending fields to a record body.
struct Body {
    Bytes bytes;
    Body& U8(uint8_t v) { bytes.push_back(v); return *this; }
    Body& U16(uint16_t v) { PutU16(bytes, v); return *this; }
    Body& U32(uint32_t v) { PutU32(bytes, v); return *this; }
    Body& CName(const std::string& text) { PutText(bytes, text); return *this; }
    Body& LpName(const std::string& text) {
        bytes.push_back(static_cast<uint8_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Body& Pad() {  // 0xF3 0xF2 0xF1 up to a 4-byte boundary
        while (bytes.size() % 4 != 0) bytes.push_back(static_cast<uint8_t>(0xF0 | (4 - bytes.size() % 4)));
        return *this;
    }
    Body& Raw(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); return *this; }
};

// A record {length u16, kind u16, body}.
inline Bytes Record(uint16_t kind, const Body& body) {
    Bytes out;
    PutU16(out, static_cast<uint16_t>(body.bytes.size() + 2));
    PutU16(out, kind);
    out.insert(out.end(), body.bytes.begin(), body.bytes.end());
    return out;
}

// Type records numbered from 0x1000 in the order added.
struct TypeStream {
    Bytes bytes;
    uint32_t next = 0x1000;
    uint32_t Add(uint16_t leaf, Body body) {
        body.Pad();
        Bytes record = Record(leaf, body);
        bytes.insert(bytes.end(), record.begin(), record.end());
        return next++;
    }
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
