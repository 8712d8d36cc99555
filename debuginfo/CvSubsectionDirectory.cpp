/*
 * Reads the subsection directory of in-image CodeView data and its sstModule records from a byte
 * view, checking every offset, count and size against the view before reading through it.
 * ReadSubsectionDirectory follows the directory offset stored after the signature, checks the
 * header's recorded sizes and then reads as many entries as the data can hold. SubsectionTypeName
 * names kinds for a dump.
 */
#include "debuginfo/CvSubsectionDirectory.h"

#include "support/text.h"

namespace {

// Indexed by kind minus 0x120, up to 0x134. The slot for 0x130 is empty, so that kind reads as
// unnamed.
const char* const kTypeNames[] = {
    "sstModule",    "sstTypes",     "sstPublic",      "sstPublicSym",   "sstSymbols",   "sstAlignSym",
    "sstSrcLnSeg",  "sstSrcModule", "sstLibraries",   "sstGlobalSym",   "sstGlobalPub", "sstGlobalTypes",
    "sstMPC",       "sstSegMap",    "sstSegName",     "sstPreComp",     "",             "sstOffsetMap16",
    "sstOffsetMap32", "sstFileIndex", "sstStaticSym",
};

constexpr uint32_t kDirectoryOffsetField = 4;
constexpr uint32_t kModuleHeader = 8;
constexpr uint32_t kSegmentDescriptor = 12;

}  // namespace

const char* SubsectionTypeName(uint16_t type) {
    // For example, 0x127 gives index 7, "sstSrcModule", while 0x135 or 0x11F gives "".
    if (type < cvdir::kModule || type >= cvdir::kModule + std::size(kTypeNames)) return "";
    return kTypeNames[type - cvdir::kModule];
}

bool ReadSubsectionDirectory(ByteView data, CvDirectory& directory, std::string& problem) {
    // Reset first, so a failed read leaves an empty directory rather than the caller's old one.
    directory = CvDirectory();
    if (!data.Fits(0, 8)) {
        problem = "CodeView data too short for its directory offset";
        return false;
    }
    uint32_t at = data.U32(kDirectoryOffsetField);
    if (!data.Fits(at, cvdir::kHeaderSize)) {
        problem = text::Format("Subsection directory at 0x%X lies beyond the CodeView data", at);
        return false;
    }
    uint16_t headerSize = data.U16(at);
    // Entries are stepped by the recorded entry size, so layouts with larger headers or entries
    // are still read.
    uint16_t entrySize = data.U16(uint64_t(at) + 2);
    directory.headerOffset = at;
    directory.count = data.U32(uint64_t(at) + 4);
    // The header and entry sizes are recorded; smaller ones than the
    // published layout cannot be read.
    if (headerSize < cvdir::kHeaderSize || entrySize < cvdir::kEntrySize) {
        problem = text::Format("Subsection directory with header size %u and entry size %u", headerSize, entrySize);
        return false;
    }
    uint64_t first = uint64_t(at) + headerSize;
    // Only as many entries as the data can hold are looked at.
    uint64_t room = data.Size() > first ? (data.Size() - first) / entrySize : 0;
    uint64_t count = directory.count;
    if (count > room) {
        problem = text::Format("Subsection directory of %u entries holds only %llu in the CodeView data",
                               directory.count, static_cast<unsigned long long>(room));
        count = room;
    }
    directory.entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t position = first + i * entrySize;
        CvDirectoryEntry entry;
        entry.position = static_cast<uint32_t>(position);
        entry.type = data.U16(position);
        entry.module = data.U16(position + 2);
        entry.offset = data.U32(position + 4);
        entry.size = data.U32(position + 8);
        // An entry outside the data is still kept, with `inside` false and empty `bytes`.
        entry.inside = data.Fits(entry.offset, entry.size);
        if (entry.inside) entry.bytes = data.Sub(entry.offset, entry.size);
        directory.entries.push_back(entry);
    }
    return true;
}

CvModuleRecord ReadModuleRecord(ByteView subsection) {
    CvModuleRecord record;
    if (!subsection.Fits(0, kModuleHeader)) {
        record.truncated = true;
        return record;
    }
    // The segment count is at 4 and the style at 6; the first four bytes are not read.
    uint16_t count = subsection.U16(4);
    record.style = subsection.U16(6);
    // Another style returns with no segments and `truncated` false.
    if (record.style != kCvModuleStyle) return record;
    uint64_t at = kModuleHeader;
    for (uint16_t i = 0; i < count; ++i, at += kSegmentDescriptor) {
        if (!subsection.Fits(at, kSegmentDescriptor)) {
            record.truncated = true;
            return record;
        }
        record.segments.push_back({subsection.U16(at), subsection.U32(at + 4), subsection.U32(at + 8)});
    }
    uint8_t length = subsection.U8(at);
    if (!subsection.Fits(at, uint64_t(length) + 1)) {
        record.truncated = true;
        return record;
    }
    std::string_view name(reinterpret_cast<const char*>(subsection.Data()) + at + 1, length);
    // The name is cut at its first NUL, if the length byte covers one.
    record.name = std::string(name.substr(0, name.find('\0')));
    return record;
}
