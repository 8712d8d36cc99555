/*
 * Parses a 32-bit x86 PE image held entirely in memory and answers lookups on it by file offset
 * and by RVA. Load reads the file and FromBytes checks its size; Parse then runs the header,
 * section, import, export and debug-directory passes in that order, and the first failure ends it
 * with one message. Later passes depend on state the earlier ones fill: ntOffset_, optional_,
 * directories_ and headerBytes_ from the headers, and sections_ for every RVA lookup. Every read
 * goes through FileView windows that are checked against the file. Names read from the image draw
 * on the shared nameBudget_.
 */
#include "standin/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string_view>

#include "support/text.h"

namespace host {
namespace {

// RVAs and virtual addresses are 32-bit. Sums such as base + RVA + length are formed in 64 bits
// and compared with this bound before being narrowed back to uint32_t.
constexpr uint64_t kAddressSpace = uint64_t(1) << 32;
// Ceilings that refuse absurd tables before they can make the parse loops run long or allocate a
// lot. The import total counts functions across all modules together.
constexpr uint32_t kMaxImportModules = 4096;
constexpr uint32_t kMaxImportsPerModule = 65536;
constexpr size_t kMaxImportsTotal = 65536;
constexpr uint32_t kMaxExports = 65536;
constexpr uint32_t kMaxDebugEntries = 256;
constexpr size_t kMaxNameLength = 4096;

// Rounds up in 64 bits so that a value near 2^32 does not wrap. For example, AlignUp(0x1234,
// 0x1000) = 0x2000. An alignment of 0 leaves the value unchanged.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Always returns false, so a parse step can write `return Fail(...)`. A null `error` just drops
// the message.
bool Fail(std::string* error, std::string message) {
    if (error != nullptr) *error = "PeImage: " + message;
    return false;
}

// Replaces each byte outside printable ASCII (0x20..0x7E) with '_', so a section name such as
// "a\tb" is stored as "a_b".
std::string PrintableName(std::string_view raw) {
    std::string name;
    for (char c : raw) name += (c >= 0x20 && c < 0x7F) ? c : '_';
    return name;
}

std::span<const uint8_t> AsSpan(ByteView view) { return {view.Data(), view.Size()}; }

}  // namespace

// A section with no file pointer has no file data, as with uninitialized data. Otherwise only the
// smaller of raw and virtual size is mapped. With virtual size 0x100 and raw size 0x200, only
// 0x100 bytes are mapped; the rest is file padding.
uint32_t PeSection::MappedRawSize() const {
    if (pointerToRawData == 0) return 0;
    return virtualSize != 0 ? std::min(sizeOfRawData, virtualSize) : sizeOfRawData;
}

// Refuses a directory up front, because opening one as a file can succeed and report a meaningless
// size.
std::unique_ptr<PeImage> PeImage::Load(const std::string& path, std::string* error) {
    // A folder opens as a file here, of an absurd size.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Fail(error, path + " is a directory");
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        Fail(error, "Unable to open file: " + path);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // The size comes from seeking to the end. A failed seek or ftell leaves ok false and gives the
    // generic read error.
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        ok = false;
    } else if (size_t(size) > kPeMaxFileSize) {
        std::fclose(f);
        Fail(error, text::Format("File of %ld bytes is too large: %s", size, path.c_str()));
        return nullptr;
    } else {
        bytes.resize(size_t(size));
        // An empty file skips fread. It then fails in ParseHeaders as too small for a DOS header.
        ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) {
        Fail(error, "Unable to read file: " + path);
        return nullptr;
    }
    return FromBytes(std::move(bytes), path, error);
}

std::unique_ptr<PeImage> PeImage::FromBytes(std::vector<uint8_t> bytes, const std::string& path,
                                            std::string* error) {
    std::unique_ptr<PeImage> image(new PeImage());
    image->path_ = path;
    image->bytes_ = std::move(bytes);
    // The limit is checked again because bytes handed in directly never passed Load's check.
    if (image->bytes_.size() > kPeMaxFileSize) {
        Fail(error, text::Format("File of %zu bytes is too large", image->bytes_.size()));
        return nullptr;
    }
    if (!image->Parse(error)) return nullptr;
    return image;
}

bool PeImage::Parse(std::string* error) {
    // The passes must run in this order. Sections need the optional header, and imports, exports
    // and debug entries all resolve RVAs through sections_.
    if (!ParseHeaders(error) || !ParseSections(error) || !ParseImports(error) || !ParseExports(error) ||
        !ParseDebugDirectory(error)) {
        return false;
    }
    // The build-record search cannot fail; it only sets hasRich_.
    FindRichHeader();
    return true;
}

bool PeImage::ParseHeaders(std::string* error) {
    const ByteView file = FileView();
    const size_t size = file.Size();
    // 64 bytes is the DOS header; the offset of the PE header is stored at 0x3C within it.
    if (size < 64) return Fail(error, text::Format("File of %zu bytes is too small for a DOS header", size));
    if (file.U16(0) != 0x5A4D) return Fail(error, "No DOS signature \"MZ\"");
    ntOffset_ = file.U32(0x3C);
    // 24 bytes is the 4-byte signature plus the 20-byte file header, read next as `nt`.
    if (uint64_t(ntOffset_) + 24 > size) {
        return Fail(error, text::Format("PE header at 0x%X lies beyond the end of the file (0x%zX bytes)",
                                        ntOffset_, size));
    }
    const ByteView nt = file.Sub(ntOffset_, 24);
    if (nt.U32(0) != 0x00004550) return Fail(error, text::Format("No PE signature at 0x%X", ntOffset_));

    const ByteView fh = nt.Sub(4, 20);
    fileHeader_.machine = fh.U16(0);
    fileHeader_.numberOfSections = fh.U16(2);
    fileHeader_.timeDateStamp = fh.U32(4);
    fileHeader_.pointerToSymbolTable = fh.U32(8);
    fileHeader_.numberOfSymbols = fh.U32(12);
    fileHeader_.sizeOfOptionalHeader = fh.U16(16);
    fileHeader_.characteristics = fh.U16(18);
    if (fileHeader_.machine != kPeMachineI386) {
        return Fail(error, text::Format("Machine 0x%04X is not 32-bit x86", fileHeader_.machine));
    }
    // 96 bytes is the fixed part of a PE32 optional header; the data directories follow at offset
    // 96.
    if (fileHeader_.sizeOfOptionalHeader < 96) {
        return Fail(error, text::Format("Optional header of %u bytes is too small for a PE32 image",
                                        fileHeader_.sizeOfOptionalHeader));
    }
    const uint64_t optOffset = uint64_t(ntOffset_) + 24;
    if (optOffset + fileHeader_.sizeOfOptionalHeader > size) {
        return Fail(error, text::Format("Optional header (0x%X bytes at 0x%llX) lies beyond the end of the file "
                                        "(0x%zX bytes)",
                                        fileHeader_.sizeOfOptionalHeader, (unsigned long long)optOffset, size));
    }
    const ByteView oh = file.Sub(optOffset, fileHeader_.sizeOfOptionalHeader);
    PeOptionalHeader& o = optional_;
    o.magic = oh.U16(0);
    if (o.magic != kPeMagic32) return Fail(error, text::Format("Optional header magic 0x%X is not PE32 (0x10B)", o.magic));
    o.majorLinkerVersion = oh.U8(2);
    o.minorLinkerVersion = oh.U8(3);
    o.sizeOfCode = oh.U32(4);
    o.sizeOfInitializedData = oh.U32(8);
    o.sizeOfUninitializedData = oh.U32(12);
    o.addressOfEntryPoint = oh.U32(16);
    o.baseOfCode = oh.U32(20);
    o.baseOfData = oh.U32(24);
    o.imageBase = oh.U32(28);
    o.sectionAlignment = oh.U32(32);
    o.fileAlignment = oh.U32(36);
    o.majorOperatingSystemVersion = oh.U16(40);
    o.minorOperatingSystemVersion = oh.U16(42);
    o.majorImageVersion = oh.U16(44);
    o.minorImageVersion = oh.U16(46);
    o.majorSubsystemVersion = oh.U16(48);
    o.minorSubsystemVersion = oh.U16(50);
    o.win32VersionValue = oh.U32(52);
    o.sizeOfImage = oh.U32(56);
    o.sizeOfHeaders = oh.U32(60);
    o.checkSum = oh.U32(64);
    o.subsystem = oh.U16(68);
    o.dllCharacteristics = oh.U16(70);
    o.sizeOfStackReserve = oh.U32(72);
    o.sizeOfStackCommit = oh.U32(76);
    o.sizeOfHeapReserve = oh.U32(80);
    o.sizeOfHeapCommit = oh.U32(84);
    o.loaderFlags = oh.U32(88);
    o.numberOfRvaAndSizes = oh.U32(92);

    // Section alignment must be a nonzero power of two. AlignUp below uses this value for section
    // extents.
    if (o.sectionAlignment == 0 || (o.sectionAlignment & (o.sectionAlignment - 1)) != 0) {
        return Fail(error, text::Format("Section alignment 0x%X is not a power of two", o.sectionAlignment));
    }
    // The directory count is the smallest of the declared count, 16, and the 8-byte entries that
    // fit in the optional header. For example, a header of 224 bytes has room for (224-96)/8 = 16.
    const uint32_t room = (fileHeader_.sizeOfOptionalHeader - 96u) / 8u;
    const uint32_t count = std::min({o.numberOfRvaAndSizes, uint32_t(kPeDirCount), room});
    for (uint32_t i = 0; i < count; ++i) {
        directories_.push_back({oh.U32(96 + 8 * i), oh.U32(100 + 8 * i)});
    }
    // SizeOfHeaders is clamped to the file. RVAs below headerBytes_ map to the same file offset.
    headerBytes_ = uint32_t(std::min<uint64_t>(o.sizeOfHeaders, size));
    return true;
}

bool PeImage::ParseSections(std::string* error) {
    const uint32_t count = fileHeader_.numberOfSections;
    if (count > kPeMaxSections) {
        return Fail(error, text::Format("%u sections (at most %u are supported)", count, kPeMaxSections));
    }
    // Section headers are 40 bytes each and follow the optional header directly.
    const uint64_t table = uint64_t(ntOffset_) + 24 + fileHeader_.sizeOfOptionalHeader;
    if (table + uint64_t(count) * 40 > bytes_.size()) {
        return Fail(error, text::Format("Section table (%u entries at 0x%llX) lies beyond the end of the file "
                                        "(0x%zX bytes)",
                                        count, (unsigned long long)table, bytes_.size()));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const ByteView h = FileView().Sub(table + 40 * i, 40);
        PeSection s;
        for (size_t k = 0; k < sizeof s.rawName; ++k) s.rawName[k] = h.U8(k);
        s.name = PrintableName(h.Prefix(8).TextAt(0));
        s.virtualSize = h.U32(8);
        s.virtualAddress = h.U32(12);
        s.sizeOfRawData = h.U32(16);
        s.pointerToRawData = h.U32(20);
        s.pointerToRelocations = h.U32(24);
        s.pointerToLinenumbers = h.U32(28);
        s.numberOfRelocations = h.U16(32);
        s.numberOfLinenumbers = h.U16(34);
        s.characteristics = h.U32(36);
        // Only sections with file data must lie inside the file. A zero pointer means the section
        // is memory only.
        if (s.pointerToRawData != 0 && uint64_t(s.pointerToRawData) + s.sizeOfRawData > bytes_.size()) {
            return Fail(error, text::Format("Section %u (%s) raw data 0x%X..0x%llX lies beyond the end of the file "
                                            "(0x%zX bytes)",
                                            i + 1, s.name.c_str(), s.pointerToRawData,
                                            (unsigned long long)s.pointerToRawData + s.sizeOfRawData, bytes_.size()));
        }
        // The whole aligned extent at the image base must end below 2^32. An end of exactly 2^32
        // is refused, because `end` is exclusive only up to the last addressable byte.
        const uint64_t end = uint64_t(optional_.imageBase) + s.virtualAddress +
                             AlignUp(s.MemorySize(), optional_.sectionAlignment);
        if (end >= kAddressSpace) {
            return Fail(error, text::Format("Section %u (%s) at RVA 0x%X of 0x%X bytes does not fit in the 32-bit "
                                            "address space",
                                            i + 1, s.name.c_str(), s.virtualAddress, s.MemorySize()));
        }
        sections_.push_back(std::move(s));
    }

    // The overlap check compares sections in RVA order without reordering sections_. Indices are
    // sorted instead, stably, so sections with equal RVAs keep their table order.
    std::vector<size_t> order(sections_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sections_[a].virtualAddress < sections_[b].virtualAddress; });
    const PeSection* previous = nullptr;
    size_t previousIndex = 0;
    for (size_t i : order) {
        const PeSection& s = sections_[i];
        // Empty sections occupy no memory and are neither checked nor used as `previous`.
        if (s.MemorySize() == 0) continue;
        // Each section is compared only with the nearest non-empty one before it in RVA order,
        // using that section's aligned extent. For example, a section at 0x1000 of 0x10 bytes with
        // alignment 0x1000 reaches 0x2000, so one at 0x1800 is refused.
        if (previous != nullptr &&
            uint64_t(previous->virtualAddress) + AlignUp(previous->MemorySize(), optional_.sectionAlignment) >
                s.virtualAddress) {
            return Fail(error, text::Format("Sections %zu (%s) and %zu (%s) overlap", previousIndex + 1,
                                            previous->name.c_str(), i + 1, s.name.c_str()));
        }
        // This pointer into sections_ stays valid because the vector is no longer modified.
        previous = &s;
        previousIndex = i;
    }
    return true;
}

PeDataDirectory PeImage::directory(int index) const {
    // A negative or unlisted index gives a zero directory, which every caller treats as absent.
    if (index < 0 || size_t(index) >= directories_.size()) return {};
    return directories_[size_t(index)];
}

int PeImage::SectionIndexOfRva(uint32_t rva) const {
    for (size_t i = 0; i < sections_.size(); ++i) {
        const PeSection& s = sections_[i];
        // The subtraction happens only after `rva >= virtualAddress`, so it cannot wrap. The
        // aligned size counts the padding after a section's virtual size as part of it, and the
        // first match in table order wins.
        if (rva >= s.virtualAddress &&
            rva - s.virtualAddress < AlignUp(s.MemorySize(), optional_.sectionAlignment)) {
            return int(i);
        }
    }
    return -1;
}

ByteView PeImage::FileView() const { return ByteView(bytes_.data(), bytes_.size()); }

std::span<const uint8_t> PeImage::BytesAt(uint64_t offset, uint64_t size) const {
    return AsSpan(FileView().Sub(offset, size));
}

// Only bytes backed by file data have an offset, so RVAs in a section's zero-filled tail give -1.
// RVAs inside the headers map to the same number as an offset.
int64_t PeImage::RvaToOffset(uint32_t rva) const {
    for (const PeSection& s : sections_) {
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.MappedRawSize()) {
            return int64_t(s.pointerToRawData) + (rva - s.virtualAddress);
        }
    }
    if (rva < headerBytes_) return rva;
    return -1;
}

ByteView PeImage::ViewAtRva(uint32_t rva, uint32_t size) const {
    for (const PeSection& s : sections_) {
        const uint32_t mapped = s.MappedRawSize();
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mapped) {
            const uint32_t offset = rva - s.virtualAddress;
            // Comparing `size` with `mapped - offset` avoids overflowing `offset + size`. A read
            // that would run past one section's file data is never joined with the next section;
            // the loop moves on and can end in the header test or an empty view.
            if (size <= mapped - offset) return FileView().Sub(uint64_t(s.pointerToRawData) + offset, size);
        }
    }
    if (rva < headerBytes_ && size <= headerBytes_ - rva) return FileView().Sub(rva, size);
    return {};
}

std::span<const uint8_t> PeImage::BytesAtRva(uint32_t rva, uint32_t size) const {
    return AsSpan(ViewAtRva(rva, size));
}

// On failure `*out` is left untouched. The caller must check the result.
bool PeImage::ReadU16AtRva(uint32_t rva, uint16_t* out) const {
    const ByteView b = ViewAtRva(rva, 2);
    if (b.Empty()) return false;
    *out = b.U16(0);
    return true;
}

bool PeImage::ReadU32AtRva(uint32_t rva, uint32_t* out) const {
    const ByteView b = ViewAtRva(rva, 4);
    if (b.Empty()) return false;
    *out = b.U32(0);
    return true;
}

// The window runs from the RVA to the end of the file data that holds it. This gives
// ReadStringAtRva the most room a string can have without crossing into other data.
ByteView PeImage::MappedFrom(uint32_t rva) const {
    for (const PeSection& s : sections_) {
        const uint32_t mapped = s.MappedRawSize();
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mapped) {
            const uint32_t offset = rva - s.virtualAddress;
            return FileView().Sub(uint64_t(s.pointerToRawData) + offset, mapped - offset);
        }
    }
    if (rva < headerBytes_) return FileView().Sub(rva, headerBytes_ - rva);
    return {};
}

bool PeImage::ReadStringAtRva(uint32_t rva, size_t maxLength, std::string* out) const {
    // `out` is cleared first, so a failed read leaves it empty.
    out->clear();
    // The window is cut to maxLength + 1 bytes, so a name of exactly maxLength characters still
    // has room for its terminating NUL while a longer one finds none.
    const std::optional<std::string_view> text = MappedFrom(rva).Prefix(uint64_t(maxLength) + 1).CString(0);
    // Each accepted name is charged against nameBudget_, which is mutable so that const readers
    // can charge it. Once the budget is spent, every later name read fails, and with it the parse
    // step that asked for it.
    if (!text || text->size() > nameBudget_) return false;
    nameBudget_ -= text->size();
    out->assign(*text);
    return true;
}

bool PeImage::ParseImports(std::string* error) {
    const PeDataDirectory dir = directory(kPeDirImport);
    size_t total = 0;
    uint64_t lowSlot = kAddressSpace, highSlot = 0;
    if (dir.virtualAddress != 0 && dir.size != 0) {
        // Import descriptors are 20 bytes each and the table has no count. It ends at the first
        // descriptor whose name and first-thunk fields are both zero.
        for (uint32_t i = 0;; ++i) {
            if (i >= kMaxImportModules) {
                return Fail(error, text::Format("Import directory lists more than %u modules", kMaxImportModules));
            }
            const uint64_t at = uint64_t(dir.virtualAddress) + 20ull * i;
            // The descriptor's end is checked against 2^32 before narrowing `at`, so a table near
            // the top cannot wrap to low RVAs.
            const ByteView d = at + 20 <= kAddressSpace ? ViewAtRva(uint32_t(at), 20) : ByteView();
            if (d.Empty()) {
                return Fail(error, text::Format("Import descriptor %u at RVA 0x%llX lies outside the image", i,
                                                (unsigned long long)at));
            }
            // The fields read here, at offsets 0, 12 and 16, are the name-table RVA, the
            // module-name RVA and the slot-table RVA. The word at offset 4 is tested just below.
            const uint32_t lookup = d.U32(0), nameRva = d.U32(12), firstThunk = d.U32(16);
            if (nameRva == 0 && firstThunk == 0) break;
            PeImportedModule module;
            module.firstThunk = firstThunk;
            if (!ReadStringAtRva(nameRva, 256, &module.name)) {
                return Fail(error, text::Format("Import descriptor %u: module name at RVA 0x%X is unreadable", i,
                                                nameRva));
            }
            if (firstThunk == 0) {
                return Fail(error, text::Format("Import descriptor %u (%s) has no import address table", i,
                                                module.name.c_str()));
            }
            // Without a name table, the slots of a bound module hold addresses
            // instead of name references: the slots are kept, unnamed.
            const uint32_t names = lookup != 0 ? lookup : firstThunk;
            // A module counts as bound without names when it has no name table and a nonzero field
            // at offset 4. Its functions are then recorded with only a slot address.
            const bool boundWithoutNames = lookup == 0 && d.U32(4) != 0;
            // The name table and the slot table are walked in step. Entry j of one goes with slot
            // j of the other, and a zero name entry ends the module.
            for (uint32_t j = 0;; ++j) {
                if (j >= kMaxImportsPerModule || total >= kMaxImportsTotal) {
                    return Fail(error, text::Format("Import table of %s lists too many functions",
                                                    module.name.c_str()));
                }
                const uint64_t thunkAt = uint64_t(names) + 4ull * j;
                const uint64_t slotAt = uint64_t(firstThunk) + 4ull * j;
                uint32_t thunk = 0;
                if (thunkAt + 4 > kAddressSpace || !ReadU32AtRva(uint32_t(thunkAt), &thunk)) {
                    return Fail(error, text::Format("Import table of %s runs out of the image at RVA 0x%llX",
                                                    module.name.c_str(), (unsigned long long)thunkAt));
                }
                // The slot must lie in a section and its virtual address must fit in 32 bits. That
                // keeps the uint32_t cast of slotAddress below exact.
                if (slotAt + 4 > kAddressSpace || SectionIndexOfRva(uint32_t(slotAt)) < 0 ||
                    uint64_t(optional_.imageBase) + slotAt + 4 > kAddressSpace) {
                    return Fail(error, text::Format("Import slot of %s at RVA 0x%llX lies outside every section",
                                                    module.name.c_str(), (unsigned long long)slotAt));
                }
                // The terminating slot is counted in the span as well. For example, two imports
                // with slots at 0x2000 and 0x2004 and a terminator at 0x2008 give the range
                // [0x2000, 0x200C).
                lowSlot = std::min(lowSlot, slotAt);
                highSlot = std::max(highSlot, slotAt + 4);
                if (thunk == 0) break;
                PeImportedFunction fn;
                fn.slotAddress = uint32_t(optional_.imageBase + slotAt);
                if (boundWithoutNames) {
                    // nothing to read
                } else if ((thunk & 0x80000000u) != 0) {
                    fn.byOrdinal = true;
                    fn.ordinal = uint16_t(thunk & 0xFFFF);
                } else if (!ReadU16AtRva(thunk, &fn.hint) ||
                           uint64_t(thunk) + 2 >= kAddressSpace ||
                           !ReadStringAtRva(thunk + 2, kMaxNameLength, &fn.name)) {
                    return Fail(error, text::Format("Import %u of %s: name at RVA 0x%X is unreadable", j,
                                                    module.name.c_str(), thunk));
                }
                module.functions.push_back(std::move(fn));
                ++total;
            }
            imports_.push_back(std::move(module));
        }
    }
    const PeDataDirectory iat = directory(kPeDirIat);
    // The IAT directory is used only if its end fits in 32 bits. Otherwise the span of the slots
    // is used. Without imports, highSlot stays 0, which is not above lowSlot, and the range stays
    // [0, 0).
    if (iat.virtualAddress != 0 && iat.size != 0 && uint64_t(iat.virtualAddress) + iat.size <= kAddressSpace) {
        iatStart_ = iat.virtualAddress;
        iatEnd_ = iat.virtualAddress + iat.size;
    } else if (highSlot > lowSlot) {
        iatStart_ = uint32_t(lowSlot);
        iatEnd_ = uint32_t(highSlot);
    }
    return true;
}

bool PeImage::ParseExports(std::string* error) {
    const PeDataDirectory dir = directory(kPeDirExport);
    if (dir.virtualAddress == 0 || dir.size == 0) return true;
    // The export directory is 40 bytes. The fields used are the module-name RVA (offset 12), the
    // ordinal base (16), the two counts (20 and 24), and the RVAs of the function, name and
    // name-ordinal tables (28, 32, 36).
    const ByteView d = ViewAtRva(dir.virtualAddress, 40);
    if (d.Empty()) {
        return Fail(error, text::Format("Export directory at RVA 0x%X lies outside the image", dir.virtualAddress));
    }
    const uint32_t nameRva = d.U32(12), base = d.U32(16);
    const uint32_t functionCount = d.U32(20), nameCount = d.U32(24);
    const uint32_t functionsRva = d.U32(28), namesRva = d.U32(32), ordinalsRva = d.U32(36);
    if (nameRva != 0 && !ReadStringAtRva(nameRva, kMaxNameLength, &exportName_)) {
        return Fail(error, text::Format("Export directory: module name at RVA 0x%X is unreadable", nameRva));
    }
    // Limiting both counts to 65536 keeps `4 * count` far below 2^32, so the table sizes below
    // cannot wrap.
    if (functionCount > kMaxExports || nameCount > kMaxExports) {
        return Fail(error, text::Format("Export directory lists %u functions and %u names (at most %u)",
                                        functionCount, nameCount, kMaxExports));
    }
    const ByteView functions = ViewAtRva(functionsRva, 4 * functionCount);
    const ByteView names = ViewAtRva(namesRva, 4 * nameCount);
    const ByteView ordinals = ViewAtRva(ordinalsRva, 2 * nameCount);
    if ((functionCount != 0 && functions.Empty()) || (nameCount != 0 && (names.Empty() || ordinals.Empty()))) {
        return Fail(error, "Export directory: its address tables lie outside the image");
    }
    std::vector<int> position(functionCount, -1);
    for (uint32_t i = 0; i < functionCount; ++i) {
        const uint32_t rva = functions.U32(4 * uint64_t(i));
        // A zero address marks an unused ordinal and gives no export. Names that point at such an
        // entry are later dropped.
        if (rva == 0) continue;
        PeExport e;
        // For example, base 1 and i 0 give ordinal 1.
        e.ordinal = base + i;
        e.rva = rva;
        // An address inside the export directory's own range is a forwarder string rather than
        // code, and it must be readable.
        if (rva >= dir.virtualAddress && rva - dir.virtualAddress < dir.size &&
            !ReadStringAtRva(rva, kMaxNameLength, &e.forwarder)) {
            return Fail(error, text::Format("Export %u: forwarder at RVA 0x%X is unreadable", e.ordinal, rva));
        }
        // `position` maps a function-table index to its entry in exports_, or to -1 for a skipped
        // entry.
        position[i] = int(exports_.size());
        exports_.push_back(std::move(e));
    }
    for (uint32_t k = 0; k < nameCount; ++k) {
        // The name-ordinal table holds unbiased indices into the function table, so they are
        // checked against functionCount and not against base + count.
        const uint32_t index = ordinals.U16(2 * uint64_t(k));
        const uint32_t rva = names.U32(4 * uint64_t(k));
        if (index >= functionCount) {
            return Fail(error, text::Format("Export name %u refers to function %u of %u", k, index, functionCount));
        }
        std::string name;
        if (!ReadStringAtRva(rva, kMaxNameLength, &name)) {
            return Fail(error, text::Format("Export name %u at RVA 0x%X is unreadable", k, rva));
        }
        // Every name must be readable, and is charged to the budget, even when it is dropped. When
        // several names refer to one function, the first one in the name table is kept.
        if (position[index] >= 0 && exports_[size_t(position[index])].name.empty()) {
            exports_[size_t(position[index])].name = std::move(name);
        }
    }
    return true;
}

bool PeImage::ParseDebugDirectory(std::string* error) {
    const PeDataDirectory dir = directory(kPeDirDebug);
    if (dir.virtualAddress == 0 || dir.size == 0) return true;
    // Debug entries are 28 bytes each. Leftover bytes of the directory size that do not make a
    // whole entry are ignored.
    const uint32_t count = dir.size / 28;
    if (count > kMaxDebugEntries) {
        return Fail(error, text::Format("Debug directory lists %u entries (at most %u)", count, kMaxDebugEntries));
    }
    const ByteView table = ViewAtRva(dir.virtualAddress, count * 28);
    if (count != 0 && table.Empty()) {
        return Fail(error, text::Format("Debug directory at RVA 0x%X (0x%X bytes) lies outside the image",
                                        dir.virtualAddress, dir.size));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const ByteView h = table.Sub(28 * uint64_t(i), 28);
        PeDebugEntry e;
        e.characteristics = h.U32(0);
        e.timeDateStamp = h.U32(4);
        e.majorVersion = h.U16(8);
        e.minorVersion = h.U16(10);
        e.type = h.U32(12);
        e.sizeOfData = h.U32(16);
        e.addressOfRawData = h.U32(20);
        e.pointerToRawData = h.U32(24);
        // The file offset is preferred to the RVA. An entry of size 0 is kept with empty data. The
        // spans point into bytes_ and stay valid only while this image exists.
        if (e.sizeOfData != 0) {
            if (e.pointerToRawData != 0) {
                e.data = BytesAt(e.pointerToRawData, e.sizeOfData);
            } else if (e.addressOfRawData != 0) {
                e.data = BytesAtRva(e.addressOfRawData, e.sizeOfData);
            }
            if (e.data.empty()) {
                return Fail(error, text::Format("Debug entry %u (type %u): 0x%X bytes at file offset 0x%X lie outside "
                                                "the file",
                                                i, e.type, e.sizeOfData, e.pointerToRawData));
            }
        }
        debug_.push_back(e);
    }
    return true;
}

void PeImage::FindRichHeader() {
    // The linker's build record sits between the DOS stub and the PE header:
    // "DanS" xor a key ... "Rich" key.
    const ByteView file = FileView();
    // The search stays after the 64-byte DOS header, before the PE header and within the first 4
    // KiB, stepping in 4-byte words.
    const uint64_t end = std::min<uint64_t>({ntOffset_, file.Size(), 0x1000});
    for (uint64_t at = 0x40; at + 8 <= end; at += 4) {
        if (file.U32(at) != 0x68636952) continue;  // "Rich"
        const uint32_t key = file.U32(at + 4);
        // The search walks back from the end marker, one word at a time, to the first word that
        // matches the start marker under the key. `back >= 0x44` keeps every word read at 0x40 or
        // later.
        for (uint64_t back = at; back >= 0x44; back -= 4) {
            if ((file.U32(back - 4) ^ key) == 0x536E6144) {  // "DanS"
                hasRich_ = true;
                return;
            }
        }
        // Only the first end marker found is considered. Without a matching start before it,
        // hasRich_ stays false.
        return;
    }
}

}  // namespace host
