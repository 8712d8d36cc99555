// The line information of a module: which source lines the code of each
// segment range comes from. Read from the old-style source-module block or
// from the new-style line subsections of a 7.00 database, into one form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "debuginfo/PdbStageReader.h"
#include "support/ByteView.h"

class vMsSymType;
class PdbStringTable;

// One block of line pairs of one source file in one segment.
struct CvLineEntry {
    int fileIndex = -1;  // index into the registry's module-name list
    uint16_t segment = 0;
    uint32_t start = 0;  // the file's code range in the segment, end inclusive
    uint32_t end = 0;
    std::vector<uint32_t> lines;
    std::vector<uint32_t> offsets;  // segment offsets, one per line
};

class CvLineContext : public PdbLineContext {
public:
    std::vector<CvLineEntry> entries;

    // The first entry whose range holds (segment, offset), or null.
    const CvLineEntry* Find(uint16_t segment, uint32_t offset) const;
};

// The old-style block: file names are length-prefixed when
// `lengthPrefixedNames` is set and NUL-terminated otherwise. Parts that do
// not fit the block are left out.
std::unique_ptr<CvLineContext> ReadLineInfo(vMsSymType& registry, ByteView data, bool lengthPrefixedNames);

// The new-style line subsections (lines with the file checksums that name
// their files through the string table).
std::unique_ptr<CvLineContext> ReadC13LineInfo(vMsSymType& registry, ByteView subsections,
                                               const PdbStringTable* names);
