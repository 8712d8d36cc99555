/*
 * Reads the stream directory of an MSF 7.00 file from raw bytes, checks each stream against the
 * file, and can rewrite that directory in place. ReadDirectory checks the header and page size.
 * GatherDirectory then copies the directory through its single page map into one contiguous
 * buffer, and the count, sizes and flat page list are decoded from it. PlaceStreams gives each
 * stream its slice of pageNumbers and marks the faulty ones. EmptyFaultyStreams needs the same
 * bytes and the Directory that ReadDirectory filled, because it writes into directoryPages. All
 * words are little-endian.
 */
#include "support/msf_directory.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "support/text.h"

namespace msf {
namespace {

// The explicit length of 32 keeps the trailing zero bytes, so memcmp checks the whole signature
// block.
constexpr std::string_view kMagic("Microsoft C/C++ MSF 7.00\r\n\x1A" "DS\0\0\0", 32);
// Header fields: page size, directory size, the page that lists the directory's pages.
constexpr size_t kPageSizeField = 32, kDirectorySizeField = 44, kDirectoryMapField = 52, kHeaderSize = 56;

// Little-endian read with no bounds check; each caller has first made sure that offset + 4 lies
// within bytes.
uint32_t U32(std::span<const uint8_t> bytes, uint64_t offset) {
    const uint8_t* p = bytes.data() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(std::span<uint8_t> bytes, uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

bool Fail(std::string* error, std::string message) {
    *error = std::move(message);
    return false;
}

// True only when the whole page lies in the file, not just its start: page 3 with 4096-byte pages
// needs at least 16384 bytes.
bool PageInFile(uint64_t page, uint32_t pageSize, uint64_t fileSize) { return (page + 1) * pageSize <= fileSize; }

// Rounds up: 5000 bytes at 4096 per page take 2 pages, and 0 bytes take none.
uint64_t PageCount(uint32_t size, uint32_t pageSize) { return (uint64_t(size) + pageSize - 1) / pageSize; }

// Copies the directory out of its pages; false when one lies outside the
// file, on the header page or on the page map, or is listed twice (the
// directory could then not be rewritten in place).
bool GatherDirectory(std::span<const uint8_t> file, Directory* dir, uint32_t size, std::vector<uint8_t>* bytes,
                     std::string* error) {
    const uint32_t pageSize = dir->pageSize;
    const uint64_t pages = PageCount(size, pageSize);
    const uint64_t map = uint64_t(U32(file, kDirectoryMapField));
    // Only one page map is read, and it holds pageSize / 4 entries: with 4096-byte pages that is
    // 1024 pages, so a directory of at most 4 MiB.
    if (pages * 4 > pageSize) return Fail(error, text::Format("a directory of %u bytes needs more than one page map", size));
    // Page 0 holds the header, so a map there is refused as well.
    if (map == 0 || !PageInFile(map, pageSize, file.size()))
        return Fail(error, text::Format("the page map of the directory (page %llu) lies outside the file",
                                        (unsigned long long)map));
    bytes->reserve(pages * pageSize);
    for (uint64_t i = 0; i < pages; ++i) {
        const uint32_t page = U32(file, map * pageSize + i * 4);
        // Refusing the header page and the map page as directory pages means a later in-place
        // rewrite cannot overwrite either of them.
        if (page == 0 || page == map || !PageInFile(page, pageSize, file.size()))
            return Fail(error, text::Format("page %u of the directory lies outside the file", page));
        dir->directoryPages.push_back(page);
        const uint8_t* data = file.data() + uint64_t(page) * pageSize;
        bytes->insert(bytes->end(), data, data + pageSize);
    }
    // Drops the padding of the last page, so bytes holds exactly size bytes for the offsets
    // decoded below.
    bytes->resize(size);
    std::vector<uint32_t> sorted = dir->directoryPages;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return Fail(error, "the directory lists one of its pages twice");
    return true;
}

// Gives every stream its place in the page lists and marks the faulty ones.
bool PlaceStreams(std::span<const uint8_t> file, Directory* dir, uint64_t listed, std::string* error) {
    // known sums the pages of streams with believable sizes; unsized and absent record the
    // candidates for any leftover listed pages.
    uint64_t known = 0;
    StreamEntry* unsized = nullptr;
    StreamEntry* absent = nullptr;
    size_t absentCount = 0;
    for (StreamEntry& stream : dir->streams) {
        if (stream.size == kNilStreamSize) {
            stream.fault = StreamFault::kNil;
            absent = &stream;
            ++absentCount;
        } else if (stream.size > file.size()) {
            if (unsized) return Fail(error, "two stream sizes are larger than the file");
            stream.fault = StreamFault::kLargerThanFile;
            unsized = &stream;
        } else {
            stream.pageCount = PageCount(stream.size, dir->pageSize);
            known += stream.pageCount;
        }
    }
    // When the sized streams alone need more pages than are listed, their slices cannot be placed.
    if (known > listed)
        return Fail(error, text::Format("the streams need %llu pages; the directory lists %llu",
                                        (unsigned long long)known, (unsigned long long)listed));
    // Pages listed beyond those the sizes need belong to a stream whose size
    // was overwritten: the one larger than the file, else the only absent one.
    if (!unsized && absentCount == 1) unsized = absent;
    // Example: 10 pages listed and 7 known give the chosen stream 3 pages. With no such stream,
    // the leftover pages belong to nobody.
    if (unsized) unsized->pageCount = listed - known;
    uint64_t next = 0;
    for (StreamEntry& stream : dir->streams) {
        // Faulty streams still advance next by their page count, so the slices of the streams
        // after them stay where the directory put them.
        stream.firstPage = next;
        next += stream.pageCount;
        if (stream.fault != StreamFault::kNone) continue;
        for (uint64_t i = 0; i < stream.pageCount; ++i) {
            // The index is in range: the page counts sum to at most listed, which was checked
            // against known above.
            const uint32_t page = dir->pageNumbers[stream.firstPage + i];
            if (!PageInFile(page, dir->pageSize, file.size())) {
                stream.fault = StreamFault::kPageBeyondFile;
                stream.badPage = page;
                break;
            }
        }
    }
    return true;
}

}  // namespace

// Starts from an empty Directory, so nothing from an earlier read remains in it.
bool ReadDirectory(std::span<const uint8_t> file, Directory* dir, std::string* error) {
    *dir = Directory();
    if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic.data(), kMagic.size()) != 0)
        return Fail(error, "not a program database (MSF 7.00)");
    dir->pageSize = U32(file, kPageSizeField);
    // The page size must be a power of two from 512 to 65536; x & (x - 1) is zero only for powers
    // of two.
    if (dir->pageSize < 512 || dir->pageSize > 65536 || (dir->pageSize & (dir->pageSize - 1)) != 0)
        return Fail(error, text::Format("invalid page size %u", dir->pageSize));
    const uint32_t size = U32(file, kDirectorySizeField);
    // At least 4 bytes are needed for the stream count word.
    if (size < 4 || size > file.size())
        return Fail(error, text::Format("a directory of %u bytes does not fit the file", size));

    std::vector<uint8_t> bytes;
    if (!GatherDirectory(file, dir, size, &bytes, error)) return false;
    const uint64_t count = U32(bytes, 0);
    // count is 64-bit, so count * 4 cannot overflow. For example, a 100-byte directory allows at
    // most 24 sizes.
    if (4 + count * 4 > size)
        return Fail(error, text::Format("%llu stream sizes do not fit a directory of %u bytes",
                                        (unsigned long long)count, size));
    dir->streams.resize(count);
    for (uint64_t i = 0; i < count; ++i) dir->streams[i].size = U32(bytes, 4 + i * 4);
    const uint64_t listStart = 4 + count * 4;
    // The remaining words are page numbers; a trailing partial word is dropped by the integer
    // division.
    const uint64_t listed = (size - listStart) / 4;
    dir->pageNumbers.resize(listed);
    for (uint64_t i = 0; i < listed; ++i) dir->pageNumbers[i] = U32(bytes, listStart + i * 4);
    return PlaceStreams(file, dir, listed, error);
}

std::string DescribeFault(const StreamEntry& stream) {
    switch (stream.fault) {
        case StreamFault::kNone:
            return "";
        case StreamFault::kNil:
            return "is marked absent (size 0xFFFFFFFF)";
        case StreamFault::kLargerThanFile:
            return text::Format("has a size of %u bytes, larger than the file", stream.size);
        case StreamFault::kPageBeyondFile:
            return text::Format("lists page %u, beyond the end of the file", stream.badPage);
    }
    return "";
}

// Builds the new directory as words: the count, then each size (0 for faulty streams), then the
// page lists of the sound streams only.
void EmptyFaultyStreams(std::span<uint8_t> file, const Directory& dir) {
    std::vector<uint32_t> words;
    words.push_back(uint32_t(dir.streams.size()));
    // A size of 0 gives a faulty stream no pages, which matches its page list being left out
    // below.
    for (const StreamEntry& stream : dir.streams) words.push_back(stream.fault == StreamFault::kNone ? stream.size : 0);
    for (const StreamEntry& stream : dir.streams) {
        if (stream.fault != StreamFault::kNone) continue;
        for (uint64_t i = 0; i < stream.pageCount; ++i) words.push_back(dir.pageNumbers[stream.firstPage + i]);
    }
    // The new directory is at most as long as the old one, so its pages suffice.
    const uint32_t wordsPerPage = dir.pageSize / 4;
    for (size_t i = 0; i < words.size(); ++i) {
        // i / wordsPerPage picks the old directory page that holds word i, and i % wordsPerPage
        // gives its slot in that page.
        const uint64_t page = dir.directoryPages[i / wordsPerPage];
        PutU32(file, page * dir.pageSize + (i % wordsPerPage) * 4, words[i]);
    }
    // The header size is set to the new length; the old bytes after it stay in the pages but lie
    // past the recorded size.
    PutU32(file, kDirectorySizeField, uint32_t(words.size() * 4));
}

}  // namespace msf
