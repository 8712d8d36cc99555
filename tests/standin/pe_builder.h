// Builds small PE32 images in memory for the stand-in host's tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace standin_test {

// Writes v little-endian at offset at, growing the buffer with zeros when it is too short. Only
// the low 16 bits are stored.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Works like Put16 for 32 bits: Put32(b, 0, 0x12345678) stores 78 56 34 12.
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Copies s together with its terminating NUL, so it occupies s.size() + 1 bytes.
inline void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    if (b.size() < at + s.size() + 1) b.resize(at + s.size() + 1);
    std::memcpy(b.data() + at, s.c_str(), s.size() + 1);
}

// One section to lay out. A zero virtualSize makes Build use the data size as the virtual size.
struct TestSection {
    std::string name;
    uint32_t rva = 0;
    uint32_t virtualSize = 0;
    std::vector<uint8_t> data;
    uint32_t characteristics = 0x40000040;  // initialised data, readable
};

// Holds the header values a test may change; Build turns them and the sections into file bytes.
struct TestImage {
    // kNtOffset is where the signature and headers begin, and its value is stored at 0x3C.
    // kHeaderSize is the space reserved for all headers and is also the file offset of the first
    // section's raw data.
    static constexpr uint32_t kNtOffset = 0x80;
    static constexpr uint32_t kHeaderSize = 0x400;

    uint32_t imageBase = 0x400000;
    uint32_t sectionAlignment = 0x1000;
    uint32_t fileAlignment = 0x200;
    uint16_t characteristics = 0x0102;  // executable, 32-bit
    uint32_t entryPoint = 0x1000;
    uint8_t linkerMajor = 9;
    std::vector<TestSection> sections;
    // Data directory entries as (RVA, size) pairs. The tests use index 0 for exports, 1 for
    // imports, 6 for debug and 12 for the import slots.
    std::array<std::pair<uint32_t, uint32_t>, 16> directories{};

    // File offset of a section's raw data.
    uint32_t RawPointer(size_t index) const {
        // Raw data is packed in section order, each block padded to fileAlignment. With data of
        // 0x30 and 0x210 bytes and alignment 0x200, section 0 starts at 0x400, section 1 at 0x600
        // and section 2 at 0xA00.
        uint32_t at = kHeaderSize;
        for (size_t i = 0; i < index; ++i) at += Aligned(uint32_t(sections[i].data.size()));
        return at;
    }
    // Rounds up to a multiple of fileAlignment: 0x30 becomes 0x200, while 0x200 and 0 stay as they
    // are.
    uint32_t Aligned(uint32_t n) const { return (n + fileAlignment - 1) / fileAlignment * fileAlignment; }

    // Offsets of header fields in the built file.
    static constexpr size_t kNumberOfSections = kNtOffset + 6;
    // The optional header follows the 4-byte signature and the 20-byte file header. The section
    // table follows the 224-byte PE32 optional header at 0x178, and with 40-byte entries 16
    // sections fit below kHeaderSize.
    static constexpr size_t kSizeOfOptionalHeader = kNtOffset + 20;
    static constexpr size_t kOptional = kNtOffset + 24;
    static constexpr size_t kSectionTable = kOptional + 224;

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> b(kHeaderSize, 0);
        b[0] = 'M';
        b[1] = 'Z';
        Put32(b, 0x3C, kNtOffset);
        Put32(b, kNtOffset, 0x00004550);
        Put16(b, kNtOffset + 4, 0x14C);
        Put16(b, kNumberOfSections, uint32_t(sections.size()));
        Put16(b, kSizeOfOptionalHeader, 224);
        Put16(b, kNtOffset + 22, characteristics);
        const size_t o = kOptional;
        Put16(b, o, 0x10B);
        b[o + 2] = linkerMajor;
        Put32(b, o + 16, entryPoint);
        Put32(b, o + 28, imageBase);
        Put32(b, o + 32, sectionAlignment);
        Put32(b, o + 36, fileAlignment);
        // SizeOfImage is at least one alignment unit and reaches the end of the highest section,
        // rounded up to sectionAlignment. A section at 0x4000 of 0x1800 bytes with alignment
        // 0x1000 gives 0x6000.
        uint32_t imageSize = sectionAlignment;
        for (const TestSection& s : sections) {
            uint32_t size = s.virtualSize != 0 ? s.virtualSize : uint32_t(s.data.size());
            imageSize = std::max(imageSize, s.rva + (size + sectionAlignment - 1) / sectionAlignment * sectionAlignment);
        }
        Put32(b, o + 56, imageSize);
        Put32(b, o + 60, kHeaderSize);
        // Declares sixteen data directory entries; they are written starting at offset 96 of the
        // optional header.
        Put32(b, o + 92, 16);
        for (size_t i = 0; i < 16; ++i) {
            Put32(b, o + 96 + 8 * i, directories[i].first);
            Put32(b, o + 100 + 8 * i, directories[i].second);
        }
        for (size_t i = 0; i < sections.size(); ++i) {
            const TestSection& s = sections[i];
            const size_t h = kSectionTable + 40 * i;
            // Names longer than 8 bytes are cut, and shorter ones are padded by the zero fill of
            // the header buffer.
            std::memcpy(b.data() + h, s.name.c_str(), std::min<size_t>(8, s.name.size()));
            Put32(b, h + 8, s.virtualSize != 0 ? s.virtualSize : uint32_t(s.data.size()));
            Put32(b, h + 12, s.rva);
            Put32(b, h + 16, Aligned(uint32_t(s.data.size())));
            // A section without data gets both raw size and raw pointer 0.
            Put32(b, h + 20, s.data.empty() ? 0 : RawPointer(i));
            Put32(b, h + 36, s.characteristics);
        }
        for (size_t i = 0; i < sections.size(); ++i) {
            // Each block is appended zero-padded to its aligned size, so the file ends at the
            // aligned end of the last block.
            b.resize(RawPointer(i) + Aligned(uint32_t(sections[i].data.size())), 0);
            std::copy(sections[i].data.begin(), sections[i].data.end(), b.begin() + RawPointer(i));
        }
        return b;
    }
};

struct TestImport {
    std::string name;      // empty: by ordinal
    uint16_t ordinal = 0;
};

// Lays out an import table for one module at `rva` (the start of `data`,
// which becomes a section): the import slots first, then the descriptors,
// the name table and the names. Sets the import and slot directories.
inline void AddImports(TestImage& image, std::vector<uint8_t>& data, uint32_t rva, const std::string& module,
                       const std::vector<TestImport>& imports) {
    // One extra slot holds the zero entry that ends both the slot table and the name table.
    const uint32_t slots = uint32_t(imports.size()) + 1;
    // With three imports: 4 slots, import slots at 0..0x10, and descriptors at 0x10 with room for
    // one 20-byte descriptor plus a zero one. The name table is at 0x38 and names start at 0x48,
    // so at RVA 0x2000 the first name's text lands at 0x204A, after its 2-byte hint.
    const uint32_t iat = 0, descriptors = 4 * slots, lookup = descriptors + 40, names = lookup + 4 * slots;
    uint32_t at = names;
    std::vector<uint32_t> thunks;
    for (const TestImport& imp : imports) {
        if (imp.name.empty()) {
            // A by-ordinal entry sets the top bit, keeps the ordinal in the low bits, and takes no
            // space among the names.
            thunks.push_back(0x80000000u | imp.ordinal);
            continue;
        }
        thunks.push_back(rva + at);
        Put16(data, at, 0);
        PutText(data, at + 2, imp.name);
        // Each name entry advances by the name's length plus 4: the 2-byte hint, the NUL and one
        // more byte.
        at += uint32_t(imp.name.size()) + 4;
    }
    const uint32_t moduleName = at;
    PutText(data, moduleName, module);
    for (uint32_t i = 0; i < thunks.size(); ++i) {
        Put32(data, iat + 4 * i, thunks[i]);
        // The slot table and the name table start out with identical entries.
        Put32(data, lookup + 4 * i, thunks[i]);
    }
    Put32(data, iat + 4 * uint32_t(thunks.size()), 0);
    Put32(data, lookup + 4 * uint32_t(thunks.size()), 0);
    // The descriptor holds the name table RVA at +0, the module name at +12 and the slot table at
    // +16.
    Put32(data, descriptors, rva + lookup);
    Put32(data, descriptors + 12, rva + moduleName);
    Put32(data, descriptors + 16, rva + iat);
    Put32(data, descriptors + 20 + 16, 0);  // the terminating descriptor
    // The import directory's 40 bytes cover both descriptors. The slot directory spans every slot,
    // the terminator included.
    image.directories[1] = {rva + descriptors, 40};
    image.directories[12] = {rva + iat, 4 * slots};
}

}  // namespace host_test
