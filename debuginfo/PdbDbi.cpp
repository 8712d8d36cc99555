/*
 * Decodes the DBI stream's header by its first word, then walks its variable-length module and
 * type-server records. Each record is a fixed block followed by two NUL-terminated names, and the
 * next record starts at the following 4-byte boundary. Older 48-byte module blocks are rearranged
 * into the 64-byte layout, so one set of field offsets serves both.
 */
#include "debuginfo/PdbDbi.h"

#include <cstring>

namespace {

constexpr uint32_t kNewHeaderSize = 64;
constexpr uint32_t kOldHeaderSize = 24;

// Rounds up to a multiple of 4: 75 becomes 76, and 76 stays 76.
uint64_t AlignUp4(uint64_t offset) { return (offset + 3) & ~uint64_t(3); }

}  // namespace

std::optional<PdbDbiHeader> ReadDbiHeader(ByteView dbi) {
    PdbDbiHeader header;
    // Only the new layout starts with 0xFFFFFFFF. Otherwise the old layout is assumed, which
    // leaves version and typeServerMapSize at 0.
    if (dbi.Fits(0, 4) && dbi.U32(0) == 0xFFFFFFFF) {
        if (!dbi.Fits(0, kNewHeaderSize)) return std::nullopt;
        header.headerSize = kNewHeaderSize;
        header.version = dbi.U32(4);
        header.globalStream = dbi.U16(12);
        header.publicStream = dbi.U16(16);
        header.symbolRecordStream = dbi.U16(20);
        header.moduleInfoSize = dbi.U32(24);
        header.sectionContributionSize = dbi.U32(28);
        header.sectionMapSize = dbi.U32(32);
        header.sourceInfoSize = dbi.U32(36);
        header.typeServerMapSize = dbi.U32(40);
        return header;
    }
    if (!dbi.Fits(0, kOldHeaderSize)) return std::nullopt;
    header.headerSize = kOldHeaderSize;
    header.globalStream = dbi.U16(0);
    header.publicStream = dbi.U16(2);
    header.symbolRecordStream = dbi.U16(4);
    header.moduleInfoSize = dbi.U32(8);
    header.sectionContributionSize = dbi.U32(12);
    header.sectionMapSize = dbi.U32(16);
    header.sourceInfoSize = dbi.U32(20);
    return header;
}

bool IsKnownDbiVersion(uint32_t version) {
    return version == 0 || version == 19960307 || version == 19970606 || version == 19990903;
}

PdbModuleRecord ConvertOldModuleRecord(ByteView old) {
    // Old layout: open-module word 0, section contribution 4..24, flags 24,
    // stream 26, symbol bytes 28, line bytes 32, table bytes 36, file count
    // 40, file-name offsets 44.
    PdbModuleRecord record{};
    // A record shorter than 48 bytes comes back all zeros.
    if (!old.Fits(0, kPdbOldModuleRecordSize)) return record;
    const uint8_t* from = old.Data();
    // Bytes 0..24 keep their place. Flags, stream, symbol and line sizes move from 24..36 to
    // 32..44, and the file count and offsets move from 40..48 to 48..56. New bytes 24..32 and
    // 44..48 stay zero, and old bytes 36..40 are dropped.
    std::memcpy(record.data(), from, 24);
    std::memcpy(record.data() + 32, from + 24, 12);
    std::memcpy(record.data() + 48, from + 40, 8);
    return record;
}

bool ReadModules(ByteView moduleInfo, uint32_t dbiVersion, std::vector<PdbModule>& modules) {
    // The old header leaves version at 0, which selects 48-byte records.
    uint32_t fixedSize = dbiVersion >= kPdbModuleRecordVersion ? kPdbModuleRecordSize : kPdbOldModuleRecordSize;
    uint64_t offset = 0;
    while (offset < moduleInfo.Size()) {
        if (!moduleInfo.Fits(offset, fixedSize)) return false;
        PdbModuleRecord record{};
        if (fixedSize == kPdbModuleRecordSize)
            std::memcpy(record.data(), moduleInfo.Data() + offset, fixedSize);
        else
            record = ConvertOldModuleRecord(moduleInfo.Sub(offset, fixedSize));
        std::optional<std::string_view> name = moduleInfo.CString(offset + fixedSize);
        if (!name) return false;
        std::optional<std::string_view> objectName = moduleInfo.CString(offset + fixedSize + name->size() + 1);
        if (!objectName) return false;

        ByteView fields(record.data(), record.size());
        PdbModule module;
        module.symbolStream = fields.U16(34);
        module.symbolBytes = fields.U32(36);
        module.lineBytes = fields.U32(40);
        module.c13LineBytes = fields.U32(44);
        module.name = *name;
        module.objectName = *objectName;
        modules.push_back(std::move(module));
        // Example: a 64-byte block at offset 0 with names of 4 and 5 characters ends at 64 + 5 + 6
        // = 75, so the next record starts at 76. An aligned offset past the end simply ends the
        // loop.
        offset = AlignUp4(offset + fixedSize + name->size() + 1 + objectName->size() + 1);
    }
    return true;
}

bool ReadTypeServerMap(ByteView map, std::vector<PdbTypeServerEntry>& entries) {
    constexpr uint64_t kFixedSize = 16;
    uint64_t offset = 0;
    while (offset < map.Size()) {
        if (!map.Fits(offset, kFixedSize)) return false;
        std::optional<std::string_view> name = map.CString(offset + kFixedSize);
        if (!name) return false;
        std::optional<std::string_view> secondName = map.CString(offset + kFixedSize + name->size() + 1);
        if (!secondName) return false;
        PdbTypeServerEntry entry;
        // The first 8 bytes of each entry are not read.
        entry.signature = map.U32(offset + 8);
        entry.age = map.U32(offset + 12);
        entry.name = *name;
        entry.secondName = *secondName;
        entries.push_back(std::move(entry));
        offset = AlignUp4(offset + kFixedSize + name->size() + 1 + secondName->size() + 1);
    }
    return true;
}
