/*
 * Parses two structures of a 7.00 database from byte views: the named-stream hash map that follows
 * the information stream's head, and the string table of the "/names" stream. Every size is
 * checked with Fits before it is used, so damage gives an empty map or none instead of a read past
 * the end.
 */
#include "debuginfo/PdbNamedStreams.h"

namespace {

constexpr uint64_t kInfoHeadSize = 28;
constexpr uint32_t kStringTableSignature = 0xEFFEEFFE;

}  // namespace

std::map<std::string, uint32_t> ReadNamedStreams(ByteView info) {
    std::map<std::string, uint32_t> streams;
    uint64_t p = kInfoHeadSize;
    uint32_t textSize = info.U32(p);
    if (!info.Fits(p + 4, textSize)) return streams;
    ByteView names = info.Sub(p + 4, textSize);
    p += 4 + uint64_t(textSize);
    uint32_t used = info.U32(p);
    uint32_t capacity = info.U32(p + 4);
    p += 8;
    uint32_t presentWords = info.U32(p);
    if (!info.Fits(p + 4, uint64_t(presentWords) * 4)) return streams;
    uint64_t present = p + 4;
    p = present + uint64_t(presentWords) * 4;
    uint32_t deletedWords = info.U32(p);
    if (!info.Fits(p + 4, uint64_t(deletedWords) * 4)) return streams;
    p += 4 + uint64_t(deletedWords) * 4;
    // Only buckets covered by the present bitmap can be set; for example, capacity 40 with one
    // bitmap word scans 32 buckets.
    uint64_t buckets = std::min<uint64_t>(capacity, uint64_t(presentWords) * 32);
    for (uint64_t bucket = 0; bucket < buckets && streams.size() < used; ++bucket) {
        // Entries are stored only for present buckets, in bucket order, so p moves on only at a
        // set bit.
        if (!(info.U32(present + bucket / 32 * 4) >> (bucket % 32) & 1)) continue;
        if (!info.Fits(p, 8)) break;
        if (std::optional<std::string_view> name = names.CString(info.U32(p)))
            streams.emplace(std::string(*name), info.U32(p + 4));
        p += 8;
    }
    return streams;
}

std::optional<PdbStringTable> PdbStringTable::Read(ByteView stream) {
    if (stream.U32(0) != kStringTableSignature) return std::nullopt;
    // The buffer size is at offset 8 and the strings begin at offset 12.
    uint32_t size = stream.U32(8);
    if (!stream.Fits(12, size)) return std::nullopt;
    PdbStringTable table;
    table.buffer_ = stream.Sub(12, size);
    return table;
}
