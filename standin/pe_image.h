// A bounds-checked reader of 32-bit x86 PE images (.exe and .dll).
//
// The whole file is read into memory and every offset, count and size taken
// from it is checked against the file before use: a truncated or hostile
// image is refused with one message naming what is wrong. The reader stands
// in for the system's image-help services as well: it gives a loader the
// headers, the section table, the data directories, the debug directory
// entries with their raw bytes, the import table with the address of every
// import slot, the exports, and raw bytes by file offset and by RVA.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/ByteView.h"

namespace host {

// Indices of the data directories.
enum PeDirectory : int {
    kPeDirExport = 0,
    kPeDirImport = 1,
    kPeDirResource = 2,
    kPeDirException = 3,
    kPeDirSecurity = 4,
    kPeDirBaseReloc = 5,
    kPeDirDebug = 6,
    kPeDirArchitecture = 7,
    kPeDirGlobalPtr = 8,
    kPeDirTls = 9,
    kPeDirLoadConfig = 10,
    kPeDirBoundImport = 11,
    kPeDirIat = 12,
    kPeDirDelayImport = 13,
    kPeDirComDescriptor = 14,
    kPeDirCount = 16,
};

// Debug directory entry types.
enum : uint32_t {
    kPeDebugUnknown = 0,
    kPeDebugCoff = 1,
    kPeDebugCodeView = 2,
    kPeDebugFpo = 3,
    kPeDebugMisc = 4,
};

constexpr uint16_t kPeMachineI386 = 0x14C;
constexpr uint16_t kPeMagic32 = 0x10B;
// Limits beyond which an image is refused as absurd.
constexpr uint32_t kPeMaxSections = 96;
constexpr size_t kPeMaxFileSize = size_t(1) << 30;

struct PeFileHeader {
    uint16_t machine = 0;
    uint16_t numberOfSections = 0;
    uint32_t timeDateStamp = 0;
    uint32_t pointerToSymbolTable = 0;
    uint32_t numberOfSymbols = 0;
    uint16_t sizeOfOptionalHeader = 0;
    uint16_t characteristics = 0;
};

struct PeOptionalHeader {
    uint16_t magic = 0;
    uint8_t majorLinkerVersion = 0;
    uint8_t minorLinkerVersion = 0;
    uint32_t sizeOfCode = 0;
    uint32_t sizeOfInitializedData = 0;
    uint32_t sizeOfUninitializedData = 0;
    uint32_t addressOfEntryPoint = 0;  // RVA
    uint32_t baseOfCode = 0;
    uint32_t baseOfData = 0;
    uint32_t imageBase = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint16_t majorOperatingSystemVersion = 0;
    uint16_t minorOperatingSystemVersion = 0;
    uint16_t majorImageVersion = 0;
    uint16_t minorImageVersion = 0;
    uint16_t majorSubsystemVersion = 0;
    uint16_t minorSubsystemVersion = 0;
    uint32_t win32VersionValue = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t checkSum = 0;
    uint16_t subsystem = 0;
    uint16_t dllCharacteristics = 0;
    uint32_t sizeOfStackReserve = 0;
    uint32_t sizeOfStackCommit = 0;
    uint32_t sizeOfHeapReserve = 0;
    uint32_t sizeOfHeapCommit = 0;
    uint32_t loaderFlags = 0;
    uint32_t numberOfRvaAndSizes = 0;
};

struct PeDataDirectory {
    uint32_t virtualAddress = 0;  // RVA
    uint32_t size = 0;
};

struct PeSection {
    uint8_t rawName[8] = {};
    std::string name;  // up to the first NUL, unprintable characters as '_'
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;  // RVA
    uint32_t sizeOfRawData = 0;
    uint32_t pointerToRawData = 0;
    uint32_t pointerToRelocations = 0;
    uint32_t pointerToLinenumbers = 0;
    uint16_t numberOfRelocations = 0;
    uint16_t numberOfLinenumbers = 0;
    uint32_t characteristics = 0;

    // Bytes of the section in memory: the virtual size, or the raw size when
    // the virtual size is 0.
    uint32_t MemorySize() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
    // Bytes of file data mapped at the section's start.
    uint32_t MappedRawSize() const;
};

struct PeDebugEntry {
    uint32_t characteristics = 0;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint32_t type = 0;
    uint32_t sizeOfData = 0;
    uint32_t addressOfRawData = 0;  // RVA, 0 when not mapped
    uint32_t pointerToRawData = 0;  // file offset
    std::span<const uint8_t> data;  // the entry's bytes inside the file
};

struct PeImportedFunction {
    std::string name;        // empty for an import by ordinal, or a bound slot without a name table
    uint16_t hint = 0;
    uint16_t ordinal = 0;    // for an import by ordinal
    bool byOrdinal = false;
    uint32_t slotAddress = 0;  // virtual address of the import slot
};

struct PeImportedModule {
    std::string name;
    uint32_t firstThunk = 0;  // RVA of the module's first import slot
    std::vector<PeImportedFunction> functions;
};

struct PeExport {
    std::string name;       // empty when exported by ordinal only
    uint32_t ordinal = 0;   // biased by the directory's base
    uint32_t rva = 0;
    std::string forwarder;  // "DLL.Name" for a forwarded export
};

class PeImage {
public:
    // Reads and checks an image file; null with `*error` set on failure.
    static std::unique_ptr<PeImage> Load(const std::string& path, std::string* error);
    // The same for bytes already in memory.
    static std::unique_ptr<PeImage> FromBytes(std::vector<uint8_t> bytes, const std::string& path,
                                              std::string* error);

    const std::string& path() const { return path_; }
    std::span<const uint8_t> file() const { return bytes_; }

    const PeFileHeader& fileHeader() const { return fileHeader_; }
    const PeOptionalHeader& optionalHeader() const { return optional_; }
    uint32_t imageBase() const { return optional_.imageBase; }
    uint32_t entryPoint() const { return optional_.addressOfEntryPoint; }
    uint32_t ntHeaderOffset() const { return ntOffset_; }
    bool hasRichHeader() const { return hasRich_; }
    bool isDll() const { return (fileHeader_.characteristics & 0x2000) != 0; }

    const std::vector<PeSection>& sections() const { return sections_; }
    // Index of the first section whose memory range holds the RVA, or -1.
    int SectionIndexOfRva(uint32_t rva) const;

    // A data directory; an absent one reads as zeros.
    PeDataDirectory directory(int index) const;
    const std::vector<PeDebugEntry>& debugEntries() const { return debug_; }
    const std::vector<PeImportedModule>& imports() const { return imports_; }
    const std::vector<PeExport>& exports() const { return exports_; }
    const std::string& exportName() const { return exportName_; }
    // The RVA range of the import address table: the directory when present,
    // else the span of the import slots; [0, 0) without imports.
    uint32_t iatStart() const { return iatStart_; }
    uint32_t iatEnd() const { return iatEnd_; }

    // Raw bytes by file offset; empty unless all of them lie inside the file.
    std::span<const uint8_t> BytesAt(uint64_t offset, uint64_t size) const;
    // Raw bytes by RVA; empty unless all of them lie in the file data of the
    // headers or of one section.
    std::span<const uint8_t> BytesAtRva(uint32_t rva, uint32_t size) const;
    bool ReadU16AtRva(uint32_t rva, uint16_t* out) const;
    bool ReadU32AtRva(uint32_t rva, uint32_t* out) const;
    // A NUL-terminated string at an RVA of at most `maxLength` characters;
    // false when it runs out of the data or is longer.
    bool ReadStringAtRva(uint32_t rva, size_t maxLength, std::string* out) const;
    // File offset of an RVA inside the mapped file data, or -1.
    int64_t RvaToOffset(uint32_t rva) const;

private:
    PeImage() = default;
    bool Parse(std::string* error);
    bool ParseHeaders(std::string* error);
    bool ParseSections(std::string* error);
    bool ParseImports(std::string* error);
    bool ParseExports(std::string* error);
    bool ParseDebugDirectory(std::string* error);
    void FindRichHeader();
    // The whole file, the window every read of its bytes goes through.
    ByteView FileView() const;
    // The bytes of BytesAtRva as a window; empty when they do not fit.
    ByteView ViewAtRva(uint32_t rva, uint32_t size) const;
    // Raw bytes from an RVA to the end of the file data that holds it.
    ByteView MappedFrom(uint32_t rva) const;

    std::string path_;
    std::vector<uint8_t> bytes_;
    uint32_t ntOffset_ = 0;
    uint32_t headerBytes_ = 0;  // file bytes the headers map (SizeOfHeaders within the file)
    PeFileHeader fileHeader_;
    PeOptionalHeader optional_;
    std::vector<PeDataDirectory> directories_;
    std::vector<PeSection> sections_;
    std::vector<PeDebugEntry> debug_;
    std::vector<PeImportedModule> imports_;
    std::vector<PeExport> exports_;
    std::string exportName_;
    uint32_t iatStart_ = 0;
    uint32_t iatEnd_ = 0;
    bool hasRich_ = false;
    // Characters that names read from the image may still take, so that a
    // hostile image cannot make the reader hold gigabytes of repeated names.
    mutable size_t nameBudget_ = size_t(64) << 20;
};

}  // namespace host
