#include "debuginfo/CvLineInfo.h"

#include <map>
#include <string>

#include "debuginfo/CvNumeric.h"
#include "debuginfo/PdbNamedStreams.h"
#include "messages/zMessage.h"
#include "symbols/vMsSymType.h"

namespace {

constexpr uint32_t kSubsectionLines = 0xF2;
constexpr uint32_t kSubsectionFileChecksums = 0xF4;
constexpr uint32_t kSubsectionIgnore = 0x80000000u;
constexpr uint16_t kLinesHaveColumns = 1;

uint64_t AlignUp4(uint64_t offset) { return (offset + 3) & ~uint64_t(3); }

}  // namespace

const CvLineEntry* CvLineContext::Find(uint16_t segment, uint32_t offset) const {
    for (const CvLineEntry& entry : entries)
        if (entry.segment == segment && entry.start <= offset && offset <= entry.end) return &entry;
    return nullptr;
}

// Header {file count u16, segment count u16, file offsets u32...}; per file
// {segment count u16, pad u16, block offsets u32..., start/end pairs u32...,
// name}; per block {segment u16, pair count u16, offsets u32..., lines u16...}.
std::unique_ptr<CvLineContext> ReadLineInfo(vMsSymType& registry, ByteView data, bool lengthPrefixedNames) {
    auto context = std::make_unique<CvLineContext>();
    // In a sound block every line pair is read once; files that share
    // blocks cannot make the reading larger than the block itself.
    uint64_t budget = data.Size();
    uint32_t fileCount = data.U16(0);
    if (!data.Fits(4, uint64_t(fileCount) * 4)) return context;
    for (uint32_t f = 0; f < fileCount; ++f) {
        uint64_t file = data.U32(4 + uint64_t(f) * 4);
        uint32_t segmentCount = data.U16(file);
        uint64_t blocks = file + 4, ranges = blocks + uint64_t(segmentCount) * 4;
        uint64_t nameAt = ranges + uint64_t(segmentCount) * 8;
        if (!data.Fits(file, 4) || !data.Fits(blocks, nameAt - blocks)) continue;
        int fileIndex = registry.AddModuleName(ReadName(data, nameAt, lengthPrefixedNames), "");
        for (uint32_t s = 0; s < segmentCount; ++s) {
            uint64_t block = data.U32(blocks + uint64_t(s) * 4);
            uint32_t pairs = data.U16(block + 2);
            if (!data.Fits(block, 4 + uint64_t(pairs) * 6)) continue;
            if (uint64_t(pairs) * 6 > budget) {
                gMessage.Message(kMsgWarn, "Lines: Line blocks are shared beyond the size of the line information");
                return context;
            }
            budget -= uint64_t(pairs) * 6;
            CvLineEntry entry;
            entry.fileIndex = fileIndex;
            entry.segment = data.U16(block);
            entry.start = data.U32(ranges + uint64_t(s) * 8);
            entry.end = data.U32(ranges + uint64_t(s) * 8 + 4);
            entry.offsets.resize(pairs);
            entry.lines.resize(pairs);
            for (uint32_t i = 0; i < pairs; ++i) {
                entry.offsets[i] = data.U32(block + 4 + uint64_t(i) * 4);
                entry.lines[i] = data.U16(block + 4 + uint64_t(pairs) * 4 + uint64_t(i) * 2);
            }
            context->entries.push_back(std::move(entry));
        }
    }
    return context;
}

// Subsections {kind u32, size u32, data padded to 4}. A line subsection
// {offset u32, segment u16, flags u16, code size u32} holds blocks {file
// checksum offset u32, line count u32, block size u32, {offset u32, line
// bits 0-23}..., [columns]}; each block becomes one entry whose range is the
// subsection's code.
std::unique_ptr<CvLineContext> ReadC13LineInfo(vMsSymType& registry, ByteView subsections,
                                               const PdbStringTable* names) {
    auto context = std::make_unique<CvLineContext>();
    ByteView checksums;
    std::vector<ByteView> lineParts;
    for (uint64_t p = 0; subsections.Fits(p, 8);) {
        uint32_t kind = subsections.U32(p), size = subsections.U32(p + 4);
        if (!subsections.Fits(p + 8, size)) break;
        ByteView part = subsections.Sub(p + 8, size);
        if (!(kind & kSubsectionIgnore)) {
            if (kind == kSubsectionFileChecksums && checksums.Empty()) checksums = part;
            else if (kind == kSubsectionLines) lineParts.push_back(part);
        }
        p = AlignUp4(p + 8 + uint64_t(size));
    }

    std::map<uint32_t, int> fileIndexOf;  // by checksum entry offset
    auto fileIndex = [&](uint32_t checksumOffset) {
        auto found = fileIndexOf.find(checksumOffset);
        if (found != fileIndexOf.end()) return found->second;
        std::string name;
        if (names && checksums.Fits(checksumOffset, 6))
            if (auto text = names->Get(checksums.U32(checksumOffset))) name = *text;
        int index = registry.AddModuleName(name, "");
        fileIndexOf.emplace(checksumOffset, index);
        return index;
    };

    for (ByteView part : lineParts) {
        if (!part.Fits(0, 12)) continue;
        uint32_t base = part.U32(0);
        uint16_t segment = part.U16(4);
        bool columns = (part.U16(6) & kLinesHaveColumns) != 0;
        uint32_t codeSize = part.U32(8);
        uint64_t last = uint64_t(base) + (codeSize ? codeSize - 1 : 0);
        for (uint64_t b = 12; part.Fits(b, 12);) {
            uint32_t count = part.U32(b + 4), blockSize = part.U32(b + 8);
            uint64_t needed = 12 + uint64_t(count) * (columns ? 12 : 8);
            if (blockSize < needed || !part.Fits(b, blockSize)) break;
            CvLineEntry entry;
            entry.fileIndex = fileIndex(part.U32(b));
            entry.segment = segment;
            entry.start = base;
            entry.end = last > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(last);
            entry.offsets.resize(count);
            entry.lines.resize(count);
            for (uint32_t i = 0; i < count; ++i) {
                entry.offsets[i] = base + part.U32(b + 12 + uint64_t(i) * 8);
                entry.lines[i] = part.U32(b + 16 + uint64_t(i) * 8) & 0xFFFFFF;
            }
            context->entries.push_back(std::move(entry));
            b += blockSize;
        }
    }
    return context;
}
