// The subsection directory of CodeView data kept inside the image (the
// NB09 and NB11 signatures): a header and entries naming each subsection's
// kind, module and place. Every count, offset and size is checked against
// the CodeView data before anything is read through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ByteView.h"

namespace cvdir {
inline constexpr uint16_t kModule = 0x120;
inline constexpr uint16_t kAlignSym = 0x125;
inline constexpr uint16_t kSrcModule = 0x127;
inline constexpr uint16_t kLibraries = 0x128;
inline constexpr uint16_t kGlobalSym = 0x129;
inline constexpr uint16_t kGlobalPub = 0x12A;
inline constexpr uint16_t kGlobalTypes = 0x12B;
inline constexpr uint16_t kMpc = 0x12C;
inline constexpr uint16_t kSegMap = 0x12D;
inline constexpr uint16_t kSegName = 0x12E;
inline constexpr uint16_t kPreComp = 0x12F;
inline constexpr uint16_t kOffsetMap16 = 0x131;
inline constexpr uint16_t kOffsetMap32 = 0x132;
inline constexpr uint16_t kFileIndex = 0x133;
inline constexpr uint16_t kStaticSym = 0x134;
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 12;
}  // namespace cvdir

struct CvDirectoryEntry {
    uint16_t type = 0;
    uint16_t module = 0;
    uint32_t offset = 0;    // from the start of the CodeView data
    uint32_t size = 0;
    uint32_t position = 0;  // of the entry itself in the CodeView data
    // The subsection's bytes; empty when it does not lie inside the data.
    ByteView bytes;
    bool inside = false;
};

struct CvDirectory {
    uint32_t headerOffset = 0;
    uint32_t count = 0;  // as the header gives it
    std::vector<CvDirectoryEntry> entries;  // those that lie inside the data
};

// Reads the directory of `data` (signature and directory offset first).
// False with `problem` set when there is no readable header; entries beyond
// the data are left out, with `problem` set as well.
bool ReadSubsectionDirectory(ByteView data, CvDirectory& directory, std::string& problem);

// The name of a subsection kind in the directory dump; "" for kinds it does not name.
const char* SubsectionTypeName(uint16_t type);

// An sstModule subsection: overlay, library, segment count, style, segment
// descriptors and the length-prefixed module name.
struct CvModuleRecord {
    struct Segment {
        uint16_t segment = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    uint16_t style = 0;
    std::vector<Segment> segments;
    std::string name;
    bool truncated = false;  // descriptors or the name ran beyond the subsection
};

inline constexpr uint16_t kCvModuleStyle = 0x5643;  // "CV"

// Reads what fits of the record; with another style, only the style.
CvModuleRecord ReadModuleRecord(ByteView subsection);
