// The named streams of a 7.00 database (the map in its information stream)
// and the string table of its "/names" stream, which the new-style line
// information names its source files through.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/ByteView.h"

// The named-stream map that follows the 28-byte head of the information
// stream; empty when it is absent or damaged.
std::map<std::string, uint32_t> ReadNamedStreams(ByteView infoStream);

class PdbStringTable {
public:
    PdbStringTable() = default;
    // None unless the stream starts with the table's signature and its
    // buffer fits.
    static std::optional<PdbStringTable> Read(ByteView namesStream);
    // The string at `offset` of the buffer, or none.
    std::optional<std::string_view> Get(uint32_t offset) const { return buffer_.CString(offset); }

private:
    ByteView buffer_;
};
