// The small building blocks of CodeView records: numeric leaves and the two
// forms of names (length-prefixed, NUL-terminated). Reads never leave the
// record they are given.
#pragma once

#include <cstdint>
#include <string>

#include "support/ByteView.h"

struct CvNumeric {
    uint32_t value = 0;
    uint32_t size = 0;  // bytes consumed
};

// A numeric leaf at `offset`: a first word below 0x8000 is the value itself;
// 0x8000-0x8004 hold 8-, 16- and 32-bit values after it; the real, quad,
// complex and string forms (0x8005-0x8010) yield 0 and are skipped by their
// sizes; anything else yields 0 and 2 bytes.
CvNumeric ReadNumericLeaf(ByteView record, uint64_t offset);

// A name at `offset`; `consumed` receives the bytes it takes (with its
// length byte or its NUL). A name cut by the record's end is taken up to it.
std::string ReadLengthPrefixedName(ByteView record, uint64_t offset, uint32_t* consumed = nullptr);
std::string ReadCName(ByteView record, uint64_t offset, uint32_t* consumed = nullptr);
inline std::string ReadName(ByteView record, uint64_t offset, bool lengthPrefixed, uint32_t* consumed = nullptr) {
    return lengthPrefixed ? ReadLengthPrefixedName(record, offset, consumed) : ReadCName(record, offset, consumed);
}
