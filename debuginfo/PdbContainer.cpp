/*
 * Finds the stream directory of a program database container and copies streams out of it page by
 * page. OpenContainer picks the 2.00 or 7.00 layout from the file's signature and reads the root
 * stream or directory into request.directory. It then reads the information stream through
 * ReadStream to adopt or compare the signature or GUID and the age. ReadStream depends on that
 * stored directory: the page size, each stream's size, and each stream's first position in the
 * flat page-number list.
 */
#include "debuginfo/PdbContainer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "messages/zMessage.h"
#include "support/text.h"

namespace {

constexpr uint32_t kNilStreamSize = 0xFFFFFFFF;

// Header fields of the two versions.
constexpr uint64_t kPageSize200 = 44, kRootSize200 = 52, kRootPages200 = 60;
constexpr uint64_t kPageSize700 = 32, kDirectorySize700 = 44, kDirectoryMap700 = 52, kHeaderSize700 = 56;

void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }

// Accepts powers of two from 512 to 65536: for 4096, 4096 & 4095 is 0, while for 3072, 3072 & 3071
// is 2048, so 3072 fails.
bool IsValidPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// Copies the first `size` bytes held by `pages` into a buffer of whole pages.
// Answers false, with the offending position in `badIndex`, when a page does
// not lie inside the file.
bool CopyPages(ByteView file, uint32_t pageSize, const uint32_t* pages, uint32_t size, std::vector<uint8_t>& out,
               uint64_t& badIndex) {
    // Example: size 5000 with 1024-byte pages gives 5 pages. The last page copies only 5000 - 4096
    // = 904 bytes, and the zero fill from assign keeps the remaining 120 bytes zero.
    uint64_t count = PdbPageCount(size, pageSize);
    out.assign(count * pageSize, 0);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t wanted = std::min<uint64_t>(pageSize, size - i * pageSize);
        uint64_t offset = static_cast<uint64_t>(pages[i]) * pageSize;
        if (!file.Fits(offset, wanted)) {
            badIndex = i;
            return false;
        }
        std::memcpy(out.data() + i * pageSize, file.Data() + offset, wanted);
    }
    return true;
}

// Fills the stream table of `dir` from a 2.00 root stream or a 7.00
// directory: a stream count, one size every `sizeStride` bytes (2.00 keeps a
// reserved word after each), then page numbers of `pageWidth` bytes each.
bool ParseStreamTable(ByteView table, uint32_t sizeStride, uint32_t pageWidth, PdbDirectory& dir,
                      const std::string& what, const std::string& name) {
    // 2.00 passes stride 8 with 2-byte page numbers; 7.00 passes stride 4 with 4-byte ones. The
    // count comes from the table itself, so the block of sizes is checked against the table before
    // any size is read.
    uint64_t count = table.U32(0);
    if (!table.Fits(4, count * sizeStride)) {
        Warn(text::Format("PDB: Stream count %llu does not fit the %s of ", static_cast<unsigned long long>(count),
                          what.c_str()) +
             name);
        return false;
    }
    dir.streamSizes.resize(count);
    dir.firstPage.resize(count);
    uint64_t nextPage = 0;
    for (uint64_t i = 0; i < count; ++i) {
        dir.streamSizes[i] = table.U32(4 + i * sizeStride);
        // Stream pages are listed back to back, so each stream's first position is the sum of the
        // page counts before it; a nil stream adds none. Example: sizes 5000, 0xFFFFFFFF and 100
        // with 1024-byte pages start at 0, 5 and 5.
        dir.firstPage[i] = nextPage;
        nextPage += PdbPageCount(dir.streamSizes[i], dir.pageSize);
    }
    uint64_t listStart = 4 + count * sizeStride;
    // Everything after the sizes is taken as page numbers, and a trailing partial entry is dropped
    // by the division. Whether the list is long enough for every stream is checked only when a
    // stream is read.
    uint64_t listed = (table.Size() - listStart) / pageWidth;
    dir.pageNumbers.resize(listed);
    for (uint64_t i = 0; i < listed; ++i)
        dir.pageNumbers[i] = pageWidth == 2 ? table.U16(listStart + i * 2) : table.U32(listStart + i * 4);
    return true;
}

bool ReadRoot200(ByteView file, const std::string& name, PdbDirectory& dir) {
    if (!file.Fits(0, kRootPages200)) {
        Warn("PDB: Truncated header in " + name);
        return false;
    }
    dir.pageSize = file.U32(kPageSize200);
    if (!IsValidPageSize(dir.pageSize)) {
        Warn(text::Format("PDB: Invalid page size %u in ", dir.pageSize) + name);
        return false;
    }
    uint32_t rootSize = file.U32(kRootSize200);
    // A nil size, or one larger than the whole file, is refused before it sizes the copy buffer.
    if (rootSize == kNilStreamSize || rootSize > file.Size()) {
        Warn("PDB: Root stream larger than the file in " + name);
        return false;
    }
    // The root's page list lies in the header page after the fixed fields.
    uint64_t rootPages = PdbPageCount(rootSize, dir.pageSize);
    // The 16-bit page numbers must fit both within the first page and within the file. With
    // 1024-byte pages, for example, at most (1024 - 60) / 2 = 482 root pages can be listed.
    if (kRootPages200 + rootPages * 2 > dir.pageSize || !file.Fits(kRootPages200, rootPages * 2)) {
        Warn("PDB: Page list of the root stream runs beyond the header in " + name);
        return false;
    }
    std::vector<uint32_t> pages(rootPages);
    for (uint64_t i = 0; i < rootPages; ++i) pages[i] = file.U16(kRootPages200 + i * 2);
    std::vector<uint8_t> root;
    uint64_t bad = 0;
    if (!CopyPages(file, dir.pageSize, pages.data(), rootSize, root, bad)) {
        Warn(text::Format("PDB: Page %u of the root stream lies beyond the end of the file in ", pages[bad]) + name);
        return false;
    }
    return ParseStreamTable(ByteView(root.data(), rootSize), 8, 2, dir, "root stream", name);
}

bool ReadDirectory700(ByteView file, const std::string& name, PdbDirectory& dir) {
    if (!file.Fits(0, kHeaderSize700)) {
        Warn("PDB: Truncated header in " + name);
        return false;
    }
    dir.pageSize = file.U32(kPageSize700);
    if (!IsValidPageSize(dir.pageSize)) {
        Warn(text::Format("PDB: Invalid page size %u in ", dir.pageSize) + name);
        return false;
    }
    uint32_t directorySize = file.U32(kDirectorySize700);
    if (directorySize == kNilStreamSize || directorySize > file.Size()) {
        Warn("PDB: Directory larger than the file in " + name);
        return false;
    }
    // One page lists the directory's pages.
    uint64_t directoryPages = PdbPageCount(directorySize, dir.pageSize);
    // The header gives the page holding the directory's page list as a page number, so it is
    // scaled to a byte offset. That list of 4-byte numbers must fit in one page and in the file.
    uint64_t mapOffset = static_cast<uint64_t>(file.U32(kDirectoryMap700)) * dir.pageSize;
    if (directoryPages * 4 > dir.pageSize || !file.Fits(mapOffset, directoryPages * 4)) {
        Warn("PDB: Page list of the directory runs beyond the end of the file in " + name);
        return false;
    }
    std::vector<uint32_t> pages(directoryPages);
    for (uint64_t i = 0; i < directoryPages; ++i) pages[i] = file.U32(mapOffset + i * 4);
    std::vector<uint8_t> directory;
    uint64_t bad = 0;
    if (!CopyPages(file, dir.pageSize, pages.data(), directorySize, directory, bad)) {
        Warn(text::Format("PDB: Page %u of the directory lies beyond the end of the file in ", pages[bad]) + name);
        return false;
    }
    return ParseStreamTable(ByteView(directory.data(), directorySize), 4, 4, dir, "directory", name);
}

void WarnUnknownRootVersion(uint32_t version) {
    Warn(text::Format("PDB: Unknown root block version %u", version));
}

}  // namespace

uint64_t PdbPageCount(uint32_t size, uint32_t pageSize) {
    if (size == kNilStreamSize || pageSize == 0) return 0;
    return (static_cast<uint64_t>(size) + pageSize - 1) / pageSize;
}

int OpenContainer(PdbRequest& request, ByteView file, int take) {
    // Resetting first means a file that is not a container leaves no earlier directory behind.
    request.directory = PdbDirectory();
    request.matchesDatabase = false;
    PdbDirectory dir;
    bool is200 = file.StartsWith(kPdbMagic200);
    if (is200) {
        // dir.format is set only when the directory was read. ReadStream refuses a directory whose
        // format differs from the request's layout, so a failed read ends in the warning below.
        if (ReadRoot200(file, request.name, dir)) dir.format = PdbFormat::kMsf200;
    } else if (file.StartsWith(kPdbMagic700)) {
        if (ReadDirectory700(file, request.name, dir)) dir.format = PdbFormat::kMsf700;
        // A request that adopts the database's identity reads it through the
        // layout of the file.
        if (take) request.kind = kPdbKindGuid;
    } else {
        return 1;
    }
    request.directory = std::move(dir);

    // The database information stream: version, time stamp, age and, in 7.00, the GUID.
    std::optional<PdbStream> info = ReadStream(file, request, kPdbInfoStream);
    // The 2.00 information stream needs version, signature and age (12 bytes); 7.00 also needs the
    // GUID at offset 12, hence 28.
    uint32_t needed = is200 ? 12 : 28;
    if (!info || info->size < needed) {
        Warn("PDB: Unable to get root from .PDB in " + request.name);
        return 0;
    }
    ByteView root = info->View();
    uint32_t version = root.U32(0);
    uint32_t signature = root.U32(4), age = root.U32(8);
    if (is200) {
        if (version != 19950623 && version != 19950814 && version != 19960307 && version != 19970604)
            WarnUnknownRootVersion(version);
        if (take) {
            request.signature = signature;
            request.age = age;
        }
        // Reaching here means ReadStream already found the kind matching the layout. So with take
        // set, the identity just copied always matches.
        request.matchesDatabase =
            request.kind == kPdbKindTimeStamp && request.signature == signature && request.age == age;
    } else {
        if (version != 20000404) WarnUnknownRootVersion(version);
        if (take) {
            std::memcpy(request.guid.data(), root.Data() + 12, request.guid.size());
            request.age = age;
        }
        request.matchesDatabase = request.kind == kPdbKindGuid &&
                                  std::memcmp(request.guid.data(), root.Data() + 12, request.guid.size()) == 0 &&
                                  request.age == age;
    }
    return 1;
}

uint64_t PdbReadBudget(ByteView file, const PdbRequest& request) {
    uint64_t pageSize = request.directory.pageSize;
    // A zero page size means no directory was read. Otherwise the size is rounded up to whole
    // pages, matching the whole-page buffers ReadStream subtracts: 5000 bytes with 1024-byte pages
    // gives 5120.
    if (pageSize == 0) return file.Size();
    return (file.Size() + pageSize - 1) / pageSize * pageSize;
}

std::optional<PdbStream> ReadStream(ByteView file, const PdbRequest& request, uint32_t index) {
    // The budget is a local copy, so reads through this overload are never limited or counted.
    uint64_t unlimited = UINT64_MAX;
    return ReadStream(file, request, index, unlimited);
}

std::optional<PdbStream> ReadStream(ByteView file, const PdbRequest& request, uint32_t index, uint64_t& budget) {
    const PdbDirectory& dir = request.directory;
    // The request's kind, not the file, picks the layout. A kind that names neither layout gives
    // kNone, and no stream is returned.
    PdbFormat layout = request.kind == kPdbKindTimeStamp ? PdbFormat::kMsf200
                       : request.kind == kPdbKindGuid   ? PdbFormat::kMsf700
                                                        : PdbFormat::kNone;
    if (layout == PdbFormat::kNone || dir.format != layout || index >= dir.StreamCount()) return std::nullopt;

    uint32_t size = dir.streamSizes[index];
    // A 7.00 directory treats size 0 like a nil stream, while a 2.00 directory accepts an empty
    // stream.
    if (size == kNilStreamSize || (size == 0 && dir.format == PdbFormat::kMsf700)) {
        Warn(text::Format("PDB: Requesting NULL stream (%u)", index));
        return std::nullopt;
    }
    if (size > file.Size()) {
        Warn(text::Format("PDB: Stream %u larger than the file in ", index) + request.name);
        return std::nullopt;
    }
    uint64_t pages = PdbPageCount(size, dir.pageSize);
    uint64_t first = dir.firstPage[index];
    // first is checked before the subtraction, so no sum of large values can wrap around.
    if (first > dir.pageNumbers.size() || pages > dir.pageNumbers.size() - first) {
        Warn(text::Format("PDB: Page list of stream %u runs beyond the directory of ", index) + request.name);
        return std::nullopt;
    }
    // The charge is in whole pages, the same amount later taken off the budget; a 100-byte stream
    // with 1024-byte pages costs 1024.
    if (pages * dir.pageSize > budget) {
        Warn(text::Format("PDB: Stream %u repeats pages already read in ", index) + request.name);
        return std::nullopt;
    }
    PdbStream stream;
    stream.size = size;
    uint64_t bad = 0;
    if (!CopyPages(file, dir.pageSize, dir.pageNumbers.data() + first, size, stream.bytes, bad)) {
        Warn(text::Format("PDB: Page %u of stream %u lies beyond the end of the file in ",
                          dir.pageNumbers[first + bad], index) +
             request.name);
        return std::nullopt;
    }
    budget -= stream.bytes.size();
    return stream;
}
