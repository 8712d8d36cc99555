// The multi-stream container of a program database, in both published
// versions: "program database 2.00" (16-bit page numbers) and "MSF 7.00"
// (32-bit page numbers). Opening reads the stream directory into the
// request; streams are then copied out of the file page by page. Every page
// number, size and count is checked against the file before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "debuginfo/PdbRequest.h"
#include "support/ByteView.h"

// The 44-byte signature of a 2.00 container and the 32-byte one of a 7.00 one.
inline constexpr std::string_view kPdbMagic200("Microsoft C/C++ program database 2.00\r\n\x1A" "JG\0\0", 44);
inline constexpr std::string_view kPdbMagic700("Microsoft C/C++ MSF 7.00\r\n\x1A" "DS\0\0\0", 32);

// Stream numbers with a fixed meaning.
inline constexpr uint32_t kPdbInfoStream = 1;
inline constexpr uint32_t kPdbTypeStream = 2;
inline constexpr uint32_t kPdbDbiStream = 3;

// A stream copied out of the container. `bytes` holds whole pages (the
// stream's size rounded up to the page size, the tail zeroed); `size` is the
// stream's own size.
struct PdbStream {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;

    ByteView View() const { return ByteView(bytes.data(), size); }
};

// Reads the container's directory into `request.directory`. With `take` set
// the request adopts the database's own signature (2.00) or GUID (7.00) and
// age; a 7.00 container then also makes it a GUID request, so that its
// streams can be read. Answers 1 on success and for a file that is no container at all (its
// streams then simply cannot be read); 0 when the database information
// stream (1) cannot be read.
int OpenContainer(PdbRequest& request, ByteView file, int take);

// Stream `index`, read through the layout that the request's kind names (a
// time-stamp request reads the 2.00 root, a GUID request the 7.00
// directory), or none.
std::optional<PdbStream> ReadStream(ByteView file, const PdbRequest& request, uint32_t index);

// ReadStream for a load that reads each stream once: `budget` starts at the
// file's size (rounded up to whole pages) and every stream read takes its
// pages from it. In a sound container no two streams share a page, so a
// stream that would overdraw the budget repeats pages already read; it is
// refused with a warning, which keeps a hostile directory from multiplying
// the work.
std::optional<PdbStream> ReadStream(ByteView file, const PdbRequest& request, uint32_t index, uint64_t& budget);

// The starting budget of a load of `file`.
uint64_t PdbReadBudget(ByteView file, const PdbRequest& request);

// The number of pages a stream of `size` bytes occupies; a nil stream
// (size 0xFFFFFFFF) occupies none.
uint64_t PdbPageCount(uint32_t size, uint32_t pageSize);
