// A writer of CodeView data with a subsection directory (NB09, NB11) for
// the tests of the in-image reader: module records, global types, symbol
// subsections and source-module line blocks; and an image whose CodeView
// debug entry is replaced by such data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/pe_image.h"
#include "tests/debuginfo/CvRecordBuilder.h"

class OldCodeViewWriter {
public:
    struct Segment {
        uint16_t segment;
        uint32_t offset;
        uint32_t size;
    };

    explicit OldCodeViewWriter(std::string signature) : signature_(std::move(signature)) {}

    // Adds a subsection; the directory lists them in the order added.
    OldCodeViewWriter& Add(uint16_t type, uint16_t module, Bytes bytes) {
        subsections_.push_back({type, module, std::move(bytes)});
        return *this;
    }

    // Signature, directory offset, the subsections (4-aligned), the
    // directory header and its entries.
    Bytes Build() const {
        Bytes out(signature_.begin(), signature_.end());
        PutU32(out, 0);
        std::vector<uint32_t> offsets;
        for (const Subsection& subsection : subsections_) {
            offsets.push_back(static_cast<uint32_t>(out.size()));
            out.insert(out.end(), subsection.bytes.begin(), subsection.bytes.end());
            while (out.size() % 4 != 0) out.push_back(0);
        }
        uint32_t directory = static_cast<uint32_t>(out.size());
        for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(directory >> (8 * i));
        PutU16(out, 16);
        PutU16(out, 12);
        PutU32(out, static_cast<uint32_t>(subsections_.size()));
        PutU32(out, 0);
        PutU32(out, 0);
        for (size_t i = 0; i < subsections_.size(); ++i) {
            PutU16(out, subsections_[i].type);
            PutU16(out, subsections_[i].module);
            PutU32(out, offsets[i]);
            PutU32(out, static_cast<uint32_t>(subsections_[i].bytes.size()));
        }
        return out;
    }

    // sstModule: overlay, library, segment count, style, descriptors, name.
    static Bytes Module(const std::vector<Segment>& segments, const std::string& name, uint16_t style = 0x5643) {
        Body body;
        body.U16(0).U16(0).U16(static_cast<uint16_t>(segments.size())).U16(style);
        for (const Segment& s : segments) body.U16(s.segment).U16(0).U32(s.offset).U32(s.size);
        return body.LpName(name).bytes;
    }

    // sstGlobalTypes: flags, type count, record offsets, records.
    static Bytes GlobalTypes(const TypeStream& types) {
        Body body;
        body.U32(0).U32(types.next - 0x1000);
        uint32_t offset = 0;
        ByteView records = ViewOf(types.bytes);
        for (uint32_t i = 0; i < types.next - 0x1000; ++i) {
            body.U32(offset);
            offset += records.U16(offset) + 2u;
        }
        return body.Raw(types.bytes).bytes;
    }

    // sstAlignSym: the signature word, then the records.
    static Bytes AlignSym(const Bytes& records) { return Body().U32(1).Raw(records).bytes; }

    // sstGlobalSym, sstGlobalPub, sstStaticSym: a 16-byte header whose
    // second word is the symbol byte count, then the records.
    static Bytes GlobalSymbols(const Bytes& records) {
        return Body().U16(0).U16(0).U32(static_cast<uint32_t>(records.size())).U32(0).U32(0).Raw(records).bytes;
    }

    // sstSrcModule with one file and one block of (offset, line) pairs in
    // segment `segment`, covering [start, end].
    static Bytes SrcModule(const std::string& file, uint16_t segment, uint32_t start, uint32_t end,
                           const std::vector<std::pair<uint32_t, uint16_t>>& pairs) {
        constexpr uint32_t kFileAt = 20;  // after {files, segments, file offset, start/end, segment, pad}
        uint32_t blockAt = (kFileAt + 16 + 1 + static_cast<uint32_t>(file.size()) + 3) & ~3u;
        Body body;
        body.U16(1).U16(1).U32(kFileAt).U32(start).U32(end).U16(segment).U16(0);
        body.U16(1).U16(0).U32(blockAt).U32(start).U32(end).LpName(file);
        while (body.bytes.size() < blockAt) body.U8(0);
        body.U16(segment).U16(static_cast<uint16_t>(pairs.size()));
        for (const auto& pair : pairs) body.U32(pair.first);
        for (const auto& pair : pairs) body.U16(pair.second);
        return body.bytes;
    }

private:
    struct Subsection {
        uint16_t type;
        uint16_t module;
        Bytes bytes;
    };
    std::string signature_;
    std::vector<Subsection> subsections_;
};

// The image at `imagePath` with `codeView` appended and its CodeView debug
// entry (found by its type, size and file offset) pointing there; empty
// when the image has none.
inline Bytes WithCodeViewData(const std::string& imagePath, const Bytes& codeView) {
    Bytes bytes = ReadFileBytes(imagePath);
    std::string error;
    auto image = host::PeImage::Load(imagePath, &error);
    if (!image) return {};
    for (const host::PeDebugEntry& entry : image->debugEntries()) {
        if (entry.type != host::kPeDebugCodeView) continue;
        ByteView file = ViewOf(bytes);
        for (uint64_t at = 0; at + 28 <= bytes.size(); at += 4) {
            if (file.U32(at + 12) != entry.type || file.U32(at + 16) != entry.sizeOfData ||
                file.U32(at + 24) != entry.pointerToRawData)
                continue;
            while (bytes.size() % 16 != 0) bytes.push_back(0);
            auto put = [&](uint64_t where, uint32_t value) {
                for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<uint8_t>(value >> (8 * i));
            };
            put(at + 16, static_cast<uint32_t>(codeView.size()));
            put(at + 20, 0);  // not mapped: read through the file offset
            put(at + 24, static_cast<uint32_t>(bytes.size()));
            bytes.insert(bytes.end(), codeView.begin(), codeView.end());
            return bytes;
        }
    }
    return {};
}
