// A request to read one program database: what the image (or a type-server
// map entry) records about it, and, once the container is open, its stream
// directory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum PdbRequestKind : uint32_t {
    kPdbKindTimeStamp = 0,  // NB10-style reference: time-stamp signature, 2.00 layout
    kPdbKindGuid = 1,       // RSDS-style reference: GUID, 7.00 layout
};

enum class PdbFormat {
    kNone,    // not read, damaged, or not a container
    kMsf200,  // "program database 2.00": 16-bit page numbers
    kMsf700,  // "MSF 7.00": 32-bit page numbers
};

// The stream directory of a container: the 2.00 root stream or the 7.00
// directory, both widened to the same form.
struct PdbDirectory {
    PdbFormat format = PdbFormat::kNone;
    uint32_t pageSize = 0;
    std::vector<uint32_t> streamSizes;
    // Index into `pageNumbers` of each stream's first page. A stream whose
    // page list does not fit in `pageNumbers` is refused when it is read.
    std::vector<uint64_t> firstPage;
    std::vector<uint32_t> pageNumbers;

    uint32_t StreamCount() const { return static_cast<uint32_t>(streamSizes.size()); }
};

struct PdbRequest {
    std::string name;        // the file name as recorded (may carry a directory)
    std::string secondName;  // empty, or for a type server the second string of its map entry
    uint32_t age = 0;
    uint32_t kind = kPdbKindTimeStamp;
    uint32_t signature = 0;              // kind 0
    std::array<uint8_t, 16> guid = {};  // kind 1
    PdbDirectory directory;              // filled by OpenContainer
    // Whether the database's own signature (or GUID) and age equal the
    // recorded ones; a mismatch is noted here only and does not stop reading.
    bool matchesDatabase = false;
};
