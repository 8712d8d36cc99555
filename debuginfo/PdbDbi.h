// The debug information stream ("DBI", stream 3) of a program database: its
// header in either layout, the module information records and the
// type-server map, each read into a normalised form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/ByteView.h"

// The DBI header, normalised from the 64-byte layout (first word 0xFFFFFFFF)
// or the old 24-byte one (version 0, no type-server map).
struct PdbDbiHeader {
    uint32_t headerSize = 0;
    uint32_t version = 0;
    uint16_t globalStream = 0xFFFF;
    uint16_t publicStream = 0xFFFF;
    uint16_t symbolRecordStream = 0xFFFF;
    uint32_t moduleInfoSize = 0;
    uint32_t sectionContributionSize = 0;
    uint32_t sectionMapSize = 0;
    uint32_t sourceInfoSize = 0;
    uint32_t typeServerMapSize = 0;
};

// None when the stream is too short for its header.
std::optional<PdbDbiHeader> ReadDbiHeader(ByteView dbi);

// Versions read without a warning.
bool IsKnownDbiVersion(uint32_t version);

// Module records of DBI version 19970000 and later are 64 bytes; older ones
// are 48 bytes and converted to the 64-byte layout before use.
inline constexpr uint32_t kPdbModuleRecordVersion = 19970000;
inline constexpr uint32_t kPdbModuleRecordSize = 64;
inline constexpr uint32_t kPdbOldModuleRecordSize = 48;

using PdbModuleRecord = std::array<uint8_t, kPdbModuleRecordSize>;

// The 64-byte layout of a 48-byte record: its shorter section contribution
// gains two zero checksum words, and its program-counter table size is not
// carried over (that place holds the new-style line size).
PdbModuleRecord ConvertOldModuleRecord(ByteView old);

struct PdbModule {
    uint16_t symbolStream = 0xFFFF;
    uint32_t symbolBytes = 0;   // symbol records, with the stream's leading signature word
    uint32_t lineBytes = 0;     // old-style line information after the symbols
    uint32_t c13LineBytes = 0;  // new-style line subsections (not read; 0 for 48-byte records)
    std::string name;
    std::string objectName;
};

// Reads the module information substream record after record. Answers false
// when a record does not fit (its fixed part or a name runs beyond the
// substream); the records before it are kept.
bool ReadModules(ByteView moduleInfo, uint32_t dbiVersion, std::vector<PdbModule>& modules);

struct PdbTypeServerEntry {
    uint32_t signature = 0;
    uint32_t age = 0;
    std::string name;
    std::string secondName;
};

// Reads the type-server map: 16-byte entries (signature in the third word,
// age in the fourth), each followed by two NUL-terminated names and padding
// to 4 bytes. Answers false when an entry does not fit; the entries before
// it are kept.
bool ReadTypeServerMap(ByteView map, std::vector<PdbTypeServerEntry>& entries);
