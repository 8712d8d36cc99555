#include "standin/pe_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "support/text.h"

namespace host {
namespace {

constexpr uint64_t kAddressSpace = uint64_t(1) << 32;
constexpr uint32_t kMaxImportModules = 4096;
constexpr uint32_t kMaxImportsPerModule = 65536;
constexpr size_t kMaxImportsTotal = 65536;
constexpr uint32_t kMaxExports = 65536;
constexpr uint32_t kMaxDebugEntries = 256;
constexpr size_t kMaxNameLength = 4096;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) *error = "PeImage: " + message;
    return false;
}

std::string PrintableName(const uint8_t* raw, size_t length) {
    std::string name;
    for (size_t i = 0; i < length && raw[i] != 0; ++i) {
        char c = char(raw[i]);
        name += (raw[i] >= 0x20 && raw[i] < 0x7F) ? c : '_';
    }
    return name;
}

}  // namespace

uint32_t PeSection::MappedRawSize() const {
    if (pointerToRawData == 0) return 0;
    return virtualSize != 0 ? std::min(sizeOfRawData, virtualSize) : sizeOfRawData;
}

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
    if (image->bytes_.size() > kPeMaxFileSize) {
        Fail(error, text::Format("File of %zu bytes is too large", image->bytes_.size()));
        return nullptr;
    }
    if (!image->Parse(error)) return nullptr;
    return image;
}

bool PeImage::Parse(std::string* error) {
    if (!ParseHeaders(error) || !ParseSections(error) || !ParseImports(error) || !ParseExports(error) ||
        !ParseDebugDirectory(error)) {
        return false;
    }
    FindRichHeader();
    return true;
}

bool PeImage::ParseHeaders(std::string* error) {
    const size_t size = bytes_.size();
    const uint8_t* p = bytes_.data();
    if (size < 64) return Fail(error, text::Format("File of %zu bytes is too small for a DOS header", size));
    if (U16(p) != 0x5A4D) return Fail(error, "No DOS signature \"MZ\"");
    ntOffset_ = U32(p + 0x3C);
    if (uint64_t(ntOffset_) + 24 > size) {
        return Fail(error, text::Format("PE header at 0x%X lies beyond the end of the file (0x%zX bytes)",
                                        ntOffset_, size));
    }
    const uint8_t* nt = p + ntOffset_;
    if (U32(nt) != 0x00004550) return Fail(error, text::Format("No PE signature at 0x%X", ntOffset_));

    const uint8_t* fh = nt + 4;
    fileHeader_.machine = U16(fh);
    fileHeader_.numberOfSections = U16(fh + 2);
    fileHeader_.timeDateStamp = U32(fh + 4);
    fileHeader_.pointerToSymbolTable = U32(fh + 8);
    fileHeader_.numberOfSymbols = U32(fh + 12);
    fileHeader_.sizeOfOptionalHeader = U16(fh + 16);
    fileHeader_.characteristics = U16(fh + 18);
    if (fileHeader_.machine != kPeMachineI386) {
        return Fail(error, text::Format("Machine 0x%04X is not 32-bit x86", fileHeader_.machine));
    }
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
    const uint8_t* oh = p + optOffset;
    PeOptionalHeader& o = optional_;
    o.magic = U16(oh);
    if (o.magic != kPeMagic32) return Fail(error, text::Format("Optional header magic 0x%X is not PE32 (0x10B)", o.magic));
    o.majorLinkerVersion = oh[2];
    o.minorLinkerVersion = oh[3];
    o.sizeOfCode = U32(oh + 4);
    o.sizeOfInitializedData = U32(oh + 8);
    o.sizeOfUninitializedData = U32(oh + 12);
    o.addressOfEntryPoint = U32(oh + 16);
    o.baseOfCode = U32(oh + 20);
    o.baseOfData = U32(oh + 24);
    o.imageBase = U32(oh + 28);
    o.sectionAlignment = U32(oh + 32);
    o.fileAlignment = U32(oh + 36);
    o.majorOperatingSystemVersion = U16(oh + 40);
    o.minorOperatingSystemVersion = U16(oh + 42);
    o.majorImageVersion = U16(oh + 44);
    o.minorImageVersion = U16(oh + 46);
    o.majorSubsystemVersion = U16(oh + 48);
    o.minorSubsystemVersion = U16(oh + 50);
    o.win32VersionValue = U32(oh + 52);
    o.sizeOfImage = U32(oh + 56);
    o.sizeOfHeaders = U32(oh + 60);
    o.checkSum = U32(oh + 64);
    o.subsystem = U16(oh + 68);
    o.dllCharacteristics = U16(oh + 70);
    o.sizeOfStackReserve = U32(oh + 72);
    o.sizeOfStackCommit = U32(oh + 76);
    o.sizeOfHeapReserve = U32(oh + 80);
    o.sizeOfHeapCommit = U32(oh + 84);
    o.loaderFlags = U32(oh + 88);
    o.numberOfRvaAndSizes = U32(oh + 92);

    if (o.sectionAlignment == 0 || (o.sectionAlignment & (o.sectionAlignment - 1)) != 0) {
        return Fail(error, text::Format("Section alignment 0x%X is not a power of two", o.sectionAlignment));
    }
    const uint32_t room = (fileHeader_.sizeOfOptionalHeader - 96u) / 8u;
    const uint32_t count = std::min({o.numberOfRvaAndSizes, uint32_t(kPeDirCount), room});
    for (uint32_t i = 0; i < count; ++i) {
        directories_.push_back({U32(oh + 96 + 8 * i), U32(oh + 100 + 8 * i)});
    }
    headerBytes_ = uint32_t(std::min<uint64_t>(o.sizeOfHeaders, size));
    return true;
}

bool PeImage::ParseSections(std::string* error) {
    const uint32_t count = fileHeader_.numberOfSections;
    if (count > kPeMaxSections) {
        return Fail(error, text::Format("%u sections (at most %u are supported)", count, kPeMaxSections));
    }
    const uint64_t table = uint64_t(ntOffset_) + 24 + fileHeader_.sizeOfOptionalHeader;
    if (table + uint64_t(count) * 40 > bytes_.size()) {
        return Fail(error, text::Format("Section table (%u entries at 0x%llX) lies beyond the end of the file "
                                        "(0x%zX bytes)",
                                        count, (unsigned long long)table, bytes_.size()));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* h = bytes_.data() + table + 40 * i;
        PeSection s;
        std::copy(h, h + 8, s.rawName);
        s.name = PrintableName(h, 8);
        s.virtualSize = U32(h + 8);
        s.virtualAddress = U32(h + 12);
        s.sizeOfRawData = U32(h + 16);
        s.pointerToRawData = U32(h + 20);
        s.pointerToRelocations = U32(h + 24);
        s.pointerToLinenumbers = U32(h + 28);
        s.numberOfRelocations = U16(h + 32);
        s.numberOfLinenumbers = U16(h + 34);
        s.characteristics = U32(h + 36);
        if (s.pointerToRawData != 0 && uint64_t(s.pointerToRawData) + s.sizeOfRawData > bytes_.size()) {
            return Fail(error, text::Format("Section %u (%s) raw data 0x%X..0x%llX lies beyond the end of the file "
                                            "(0x%zX bytes)",
                                            i + 1, s.name.c_str(), s.pointerToRawData,
                                            (unsigned long long)s.pointerToRawData + s.sizeOfRawData, bytes_.size()));
        }
        const uint64_t end = uint64_t(optional_.imageBase) + s.virtualAddress +
                             AlignUp(s.MemorySize(), optional_.sectionAlignment);
        if (end >= kAddressSpace) {
            return Fail(error, text::Format("Section %u (%s) at RVA 0x%X of 0x%X bytes does not fit in the 32-bit "
                                            "address space",
                                            i + 1, s.name.c_str(), s.virtualAddress, s.MemorySize()));
        }
        sections_.push_back(std::move(s));
    }

    std::vector<size_t> order(sections_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sections_[a].virtualAddress < sections_[b].virtualAddress; });
    const PeSection* previous = nullptr;
    size_t previousIndex = 0;
    for (size_t i : order) {
        const PeSection& s = sections_[i];
        if (s.MemorySize() == 0) continue;
        if (previous != nullptr &&
            uint64_t(previous->virtualAddress) + AlignUp(previous->MemorySize(), optional_.sectionAlignment) >
                s.virtualAddress) {
            return Fail(error, text::Format("Sections %zu (%s) and %zu (%s) overlap", previousIndex + 1,
                                            previous->name.c_str(), i + 1, s.name.c_str()));
        }
        previous = &s;
        previousIndex = i;
    }
    return true;
}

PeDataDirectory PeImage::directory(int index) const {
    if (index < 0 || size_t(index) >= directories_.size()) return {};
    return directories_[size_t(index)];
}

int PeImage::SectionIndexOfRva(uint32_t rva) const {
    for (size_t i = 0; i < sections_.size(); ++i) {
        const PeSection& s = sections_[i];
        if (rva >= s.virtualAddress &&
            rva - s.virtualAddress < AlignUp(s.MemorySize(), optional_.sectionAlignment)) {
            return int(i);
        }
    }
    return -1;
}

std::span<const uint8_t> PeImage::BytesAt(uint64_t offset, uint64_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return {};
    return {bytes_.data() + offset, size_t(size)};
}

int64_t PeImage::RvaToOffset(uint32_t rva) const {
    for (const PeSection& s : sections_) {
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.MappedRawSize()) {
            return int64_t(s.pointerToRawData) + (rva - s.virtualAddress);
        }
    }
    if (rva < headerBytes_) return rva;
    return -1;
}

std::span<const uint8_t> PeImage::BytesAtRva(uint32_t rva, uint32_t size) const {
    for (const PeSection& s : sections_) {
        const uint32_t mapped = s.MappedRawSize();
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mapped) {
            const uint32_t offset = rva - s.virtualAddress;
            if (size <= mapped - offset) return {bytes_.data() + s.pointerToRawData + offset, size};
        }
    }
    if (rva < headerBytes_ && size <= headerBytes_ - rva) return {bytes_.data() + rva, size};
    return {};
}

bool PeImage::ReadU16AtRva(uint32_t rva, uint16_t* out) const {
    auto b = BytesAtRva(rva, 2);
    if (b.empty()) return false;
    *out = U16(b.data());
    return true;
}

bool PeImage::ReadU32AtRva(uint32_t rva, uint32_t* out) const {
    auto b = BytesAtRva(rva, 4);
    if (b.empty()) return false;
    *out = U32(b.data());
    return true;
}

std::span<const uint8_t> PeImage::MappedFrom(uint32_t rva) const {
    for (const PeSection& s : sections_) {
        const uint32_t mapped = s.MappedRawSize();
        if (rva >= s.virtualAddress && rva - s.virtualAddress < mapped) {
            const uint32_t offset = rva - s.virtualAddress;
            return {bytes_.data() + s.pointerToRawData + offset, mapped - offset};
        }
    }
    if (rva < headerBytes_) return {bytes_.data() + rva, headerBytes_ - rva};
    return {};
}

bool PeImage::ReadStringAtRva(uint32_t rva, size_t maxLength, std::string* out) const {
    out->clear();
    auto data = MappedFrom(rva);
    const size_t limit = std::min(data.size(), maxLength + 1);
    const uint8_t* end = std::find(data.data(), data.data() + limit, uint8_t(0));
    if (end == data.data() + limit) return false;
    const size_t length = size_t(end - data.data());
    if (length > nameBudget_) return false;
    nameBudget_ -= length;
    out->assign(reinterpret_cast<const char*>(data.data()), length);
    return true;
}

bool PeImage::ParseImports(std::string* error) {
    const PeDataDirectory dir = directory(kPeDirImport);
    size_t total = 0;
    uint64_t lowSlot = kAddressSpace, highSlot = 0;
    if (dir.virtualAddress != 0 && dir.size != 0) {
        for (uint32_t i = 0;; ++i) {
            if (i >= kMaxImportModules) {
                return Fail(error, text::Format("Import directory lists more than %u modules", kMaxImportModules));
            }
            const uint64_t at = uint64_t(dir.virtualAddress) + 20ull * i;
            auto d = at + 20 <= kAddressSpace ? BytesAtRva(uint32_t(at), 20) : std::span<const uint8_t>();
            if (d.empty()) {
                return Fail(error, text::Format("Import descriptor %u at RVA 0x%llX lies outside the image", i,
                                                (unsigned long long)at));
            }
            const uint32_t lookup = U32(d.data()), nameRva = U32(d.data() + 12), firstThunk = U32(d.data() + 16);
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
            const bool boundWithoutNames = lookup == 0 && U32(d.data() + 4) != 0;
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
                if (slotAt + 4 > kAddressSpace || SectionIndexOfRva(uint32_t(slotAt)) < 0 ||
                    uint64_t(optional_.imageBase) + slotAt + 4 > kAddressSpace) {
                    return Fail(error, text::Format("Import slot of %s at RVA 0x%llX lies outside every section",
                                                    module.name.c_str(), (unsigned long long)slotAt));
                }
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
    auto d = BytesAtRva(dir.virtualAddress, 40);
    if (d.empty()) {
        return Fail(error, text::Format("Export directory at RVA 0x%X lies outside the image", dir.virtualAddress));
    }
    const uint32_t nameRva = U32(d.data() + 12), base = U32(d.data() + 16);
    const uint32_t functionCount = U32(d.data() + 20), nameCount = U32(d.data() + 24);
    const uint32_t functionsRva = U32(d.data() + 28), namesRva = U32(d.data() + 32), ordinalsRva = U32(d.data() + 36);
    if (nameRva != 0 && !ReadStringAtRva(nameRva, kMaxNameLength, &exportName_)) {
        return Fail(error, text::Format("Export directory: module name at RVA 0x%X is unreadable", nameRva));
    }
    if (functionCount > kMaxExports || nameCount > kMaxExports) {
        return Fail(error, text::Format("Export directory lists %u functions and %u names (at most %u)",
                                        functionCount, nameCount, kMaxExports));
    }
    auto functions = BytesAtRva(functionsRva, 4 * functionCount);
    auto names = BytesAtRva(namesRva, 4 * nameCount);
    auto ordinals = BytesAtRva(ordinalsRva, 2 * nameCount);
    if ((functionCount != 0 && functions.empty()) || (nameCount != 0 && (names.empty() || ordinals.empty()))) {
        return Fail(error, "Export directory: its address tables lie outside the image");
    }
    std::vector<int> position(functionCount, -1);
    for (uint32_t i = 0; i < functionCount; ++i) {
        const uint32_t rva = U32(functions.data() + 4 * i);
        if (rva == 0) continue;
        PeExport e;
        e.ordinal = base + i;
        e.rva = rva;
        if (rva >= dir.virtualAddress && rva - dir.virtualAddress < dir.size &&
            !ReadStringAtRva(rva, kMaxNameLength, &e.forwarder)) {
            return Fail(error, text::Format("Export %u: forwarder at RVA 0x%X is unreadable", e.ordinal, rva));
        }
        position[i] = int(exports_.size());
        exports_.push_back(std::move(e));
    }
    for (uint32_t k = 0; k < nameCount; ++k) {
        const uint32_t index = U16(ordinals.data() + 2 * k);
        const uint32_t rva = U32(names.data() + 4 * k);
        if (index >= functionCount) {
            return Fail(error, text::Format("Export name %u refers to function %u of %u", k, index, functionCount));
        }
        std::string name;
        if (!ReadStringAtRva(rva, kMaxNameLength, &name)) {
            return Fail(error, text::Format("Export name %u at RVA 0x%X is unreadable", k, rva));
        }
        if (position[index] >= 0 && exports_[size_t(position[index])].name.empty()) {
            exports_[size_t(position[index])].name = std::move(name);
        }
    }
    return true;
}

bool PeImage::ParseDebugDirectory(std::string* error) {
    const PeDataDirectory dir = directory(kPeDirDebug);
    if (dir.virtualAddress == 0 || dir.size == 0) return true;
    const uint32_t count = dir.size / 28;
    if (count > kMaxDebugEntries) {
        return Fail(error, text::Format("Debug directory lists %u entries (at most %u)", count, kMaxDebugEntries));
    }
    auto table = BytesAtRva(dir.virtualAddress, count * 28);
    if (count != 0 && table.empty()) {
        return Fail(error, text::Format("Debug directory at RVA 0x%X (0x%X bytes) lies outside the image",
                                        dir.virtualAddress, dir.size));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* h = table.data() + 28 * i;
        PeDebugEntry e;
        e.characteristics = U32(h);
        e.timeDateStamp = U32(h + 4);
        e.majorVersion = U16(h + 8);
        e.minorVersion = U16(h + 10);
        e.type = U32(h + 12);
        e.sizeOfData = U32(h + 16);
        e.addressOfRawData = U32(h + 20);
        e.pointerToRawData = U32(h + 24);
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
    const uint64_t end = std::min<uint64_t>({ntOffset_, bytes_.size(), 0x1000});
    for (uint64_t at = 0x40; at + 8 <= end; at += 4) {
        if (U32(bytes_.data() + at) != 0x68636952) continue;  // "Rich"
        const uint32_t key = U32(bytes_.data() + at + 4);
        for (uint64_t back = at; back >= 0x44; back -= 4) {
            if ((U32(bytes_.data() + back - 4) ^ key) == 0x536E6144) {  // "DanS"
                hasRich_ = true;
                return;
            }
        }
        return;
    }
}

}  // namespace host
