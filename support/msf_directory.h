// The stream directory of a program database in the MSF 7.00 container,
// read and checked against the file before any stream is read through it.
//
// The checks are those a stream reader relies on: the directory itself lies
// inside the file, every stream size is believable and every page a stream
// lists lies inside the file. A stream that fails them is marked with its
// fault; the other streams stay readable. A stream of size 0xFFFFFFFF is the
// container's "no stream" marker: it has no pages and no bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace msf {

inline constexpr uint32_t kNilStreamSize = 0xFFFFFFFF;

enum class StreamFault : uint8_t {
    kNone,
    kNil,             // size 0xFFFFFFFF: the stream is absent
    kLargerThanFile,  // a size that no page list of this file can hold
    kPageBeyondFile,  // a listed page lies (partly) beyond the end of the file
};

struct StreamEntry {
    uint32_t size = 0;
    uint64_t firstPage = 0;  // index of its first page in `pageNumbers`
    uint64_t pageCount = 0;
    StreamFault fault = StreamFault::kNone;
    uint32_t badPage = 0;  // the offending page number (kPageBeyondFile)
};

struct Directory {
    uint32_t pageSize = 0;
    std::vector<uint32_t> directoryPages;  // pages that hold the directory
    std::vector<StreamEntry> streams;
    std::vector<uint32_t> pageNumbers;  // the page lists of all streams, stream after stream
};

// Reads the directory of an MSF 7.00 file. False with a one-line `*error`
// when the file is no such container or its header or directory cannot be
// read; stream faults are not errors, they are marked in the entries.
//
// A single stream whose size is larger than the file is given the pages the
// directory lists beyond those of the other streams, so that the page lists
// of the streams after it stay in place; with two such streams the page
// lists cannot be told apart and the directory is refused. Without one, a
// single absent stream is given those pages (a sound directory lists none
// for an absent stream, so they show that its size was overwritten).
bool ReadDirectory(std::span<const uint8_t> file, Directory* directory, std::string* error);

// What is wrong with a stream, for a message: "is marked absent (size
// 0xFFFFFFFF)", "lists page 70000, beyond the end of the file", ...; empty
// for a sound stream.
std::string DescribeFault(const StreamEntry& stream);

// Rewrites the directory inside `file` (the bytes `directory` was read from)
// so that it lists every faulty stream as an empty one (size 0, no pages): a
// reader that trusts the directory then reads nothing where the file holds
// nothing. Sound streams keep their sizes and pages. The rewritten directory
// is never longer than the old one and takes the same pages.
void EmptyFaultyStreams(std::span<uint8_t> file, const Directory& directory);

}  // namespace msf
