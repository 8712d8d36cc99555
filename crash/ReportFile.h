// Plain output for the crash report: files written with open/write and text
// formatted here into fixed buffers. Nothing allocates, so all of it may run
// inside a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace crash {

// A text file opened for appending (created when missing, written through).
class ReportFile {
public:
    explicit ReportFile(const char* path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Text(const char* text);
    void Text(const char* text, size_t length);
    // Upper-case hexadecimal with at least `width` digits ("%0*X").
    void Hex(uint64_t value, int width);
    // Lower-case hexadecimal with at least `width` digits ("%0*x").
    void LowerHex(uint64_t value, int width);
    // Signed decimal, at least `width` digits with leading zeros ("%0*d").
    void Decimal(int64_t value, int width = 0);
    void Flush();

private:
    void Digits(uint64_t value, unsigned base, int width, const char* digits);

    int fd_ = -1;
    char buffer_[2048];
    size_t used_ = 0;
};

// A bounded text builder over a caller's buffer: appends what fits and keeps
// the text terminated.
class PathBuilder {
public:
    PathBuilder(char* buffer, size_t size) : buffer_(buffer), size_(size) { if (size_) buffer_[0] = '\0'; }
    PathBuilder& Add(const char* text);
    PathBuilder& Add(const char* text, size_t length);
    const char* Text() const { return buffer_; }
    size_t Length() const { return length_; }
    // False when something did not fit.
    bool Complete() const { return complete_; }

private:
    char* buffer_;
    size_t size_;
    size_t length_ = 0;
    bool complete_ = true;
};

// Copies a file over another with plain reads and writes; false when it could not.
bool CopyFileRaw(const char* from, const char* to);

// The length of a terminated text.
size_t TextLength(const char* text);
// The file name part of a path: the text after its last '/'.
const char* FileNamePart(const char* path);

// One line of /proc/self/maps.
struct MappedRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t offset = 0;
    const char* path = "";  // points into the reader's line; empty for anonymous memory
};

// Reads /proc/self/maps line by line.
class MapsReader {
public:
    MapsReader();
    ~MapsReader();
    MapsReader(const MapsReader&) = delete;
    MapsReader& operator=(const MapsReader&) = delete;
    // The next range; false at the end. The path stays valid until the next call.
    bool Next(MappedRange* range);

private:
    bool ReadLine();

    int fd_ = -1;
    char buffer_[4096];
    size_t length_ = 0;
    size_t position_ = 0;
    char line_[4096];
};

// The path of the file mapped at `address` into `out`; false (and
// "<UNKNOWN>") when no file is mapped there.
bool ModuleOfAddress(uintptr_t address, char* out, size_t size);

// A calendar date and time from seconds since 1970.
struct CivilTime {
    int year, month, day, hour, minute, second;
};
CivilTime CivilTimeOf(int64_t seconds);

}  // namespace crash
