/*
 * Output helpers that run inside a signal handler, using raw system calls and fixed buffers with
 * no heap. ReportFile gathers text and numbers in its buffer and appends them to the file.
 * PathBuilder fills a caller's buffer and records whether it had to cut anything. MapsReader
 * parses /proc/self/maps one line at a time; ModuleOfAddress is built on it. CopyFileRaw copies a
 * file, and CivilTimeOf converts seconds to a calendar date.
 */
#include "crash/ReportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace crash {

namespace {

const char kUpperDigits[] = "0123456789ABCDEF";
const char kLowerDigits[] = "0123456789abcdef";

// Retries after EINTR and after partial writes; any other error returns false, possibly after part
// of the data was written.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Parses hexadecimal digits at `text`; moves past them.
uint64_t ParseHex(const char*& text) {
    uint64_t value = 0;
    for (;; ++text) {
        char c = *text;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return value;
        value = value * 16 + digit;
    }
}

// Moves past the current field and then past the spaces that follow it.
void SkipField(const char*& text) {
    while (*text && *text != ' ') ++text;
    while (*text == ' ') ++text;
}

}  // namespace

ReportFile::ReportFile(const char* path) {
    // O_APPEND keeps earlier reports, and O_DSYNC has each write reach storage before it returns.
    // If the open fails, fd_ stays negative and all output is dropped.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0644);
}

ReportFile::~ReportFile() {
    if (fd_ < 0) return;
    Flush();
    ::close(fd_);
}

void ReportFile::Flush() {
    // Write errors are ignored; the buffer is emptied either way.
    if (fd_ >= 0 && used_ > 0) WriteAll(fd_, buffer_, used_);
    used_ = 0;
}

void ReportFile::Text(const char* text) { Text(text, TextLength(text)); }

void ReportFile::Text(const char* text, size_t length) {
    if (fd_ < 0) return;
    while (length > 0) {
        // Writes only when the buffer is full; the text is copied in parts no larger than the room
        // left.
        if (used_ == sizeof buffer_) Flush();
        size_t room = sizeof buffer_ - used_;
        size_t part = length < room ? length : room;
        for (size_t i = 0; i < part; ++i) buffer_[used_ + i] = text[i];
        used_ += part;
        text += part;
        length -= part;
    }
}

// Digits are gathered lowest first and then reversed. Zero padding reaches width, capped at 32:
// 0x2A at width 8 gives "0000002A". A number longer than width is never cut.
void ReportFile::Digits(uint64_t value, unsigned base, int width, const char* digits) {
    char reversed[32];
    int count = 0;
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0 && count < 32);
    char text[64];
    int length = 0;
    for (int pad = width - count; pad > 0 && length < 32; --pad) text[length++] = '0';
    while (count > 0) text[length++] = reversed[--count];
    Text(text, static_cast<size_t>(length));
}

void ReportFile::Hex(uint64_t value, int width) { Digits(value, 16, width, kUpperDigits); }
void ReportFile::LowerHex(uint64_t value, int width) { Digits(value, 16, width, kLowerDigits); }

void ReportFile::Decimal(int64_t value, int width) {
    if (value < 0) {
        Text("-", 1);
        // Written as -(value + 1) + 1 so that INT64_MIN does not overflow: -(INT64_MIN + 1) is
        // 2^63 - 1, and the unsigned +1 gives 2^63.
        Digits(static_cast<uint64_t>(-(value + 1)) + 1, 10, width, kUpperDigits);
    } else {
        Digits(static_cast<uint64_t>(value), 10, width, kUpperDigits);
    }
}

PathBuilder& PathBuilder::Add(const char* text) { return Add(text, TextLength(text)); }

// Cuts text at size - 1 characters and marks the path incomplete. When size is nonzero the buffer
// always ends with '\0'; a zero-size buffer is never touched.
PathBuilder& PathBuilder::Add(const char* text, size_t length) {
    if (size_ == 0) {
        complete_ = false;
        return *this;
    }
    for (size_t i = 0; i < length; ++i) {
        // Keeps one byte free for the terminator.
        if (length_ + 1 >= size_) {
            complete_ = false;
            break;
        }
        buffer_[length_++] = text[i];
    }
    buffer_[length_] = '\0';
    return *this;
}

// Overwrites the destination. It returns false if an open, read or write fails, and a partly
// written copy may remain.
bool CopyFileRaw(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ::close(out);
    return ok;
}

// A null text counts as length 0.
size_t TextLength(const char* text) {
    size_t length = 0;
    if (text)
        while (text[length]) ++length;
    return length;
}

// The text after the last '/': "a/b" gives "b", and "a/" gives an empty name.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') name = p + 1;
    return name;
}

MapsReader::MapsReader() { fd_ = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC); }

MapsReader::~MapsReader() {
    if (fd_ >= 0) ::close(fd_);
}

// A line longer than line_ is cut, but the rest of it is still read up to the newline. A last line
// without a newline is returned; end of file with nothing read returns false.
bool MapsReader::ReadLine() {
    if (fd_ < 0) return false;
    size_t length = 0;
    for (;;) {
        if (position_ == length_) {
            ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                line_[length] = '\0';
                return length > 0;
            }
            length_ = static_cast<size_t>(got);
            position_ = 0;
        }
        char c = buffer_[position_++];
        if (c == '\n') break;
        if (length + 1 < sizeof line_) line_[length++] = c;
    }
    line_[length] = '\0';
    return true;
}

bool MapsReader::Next(MappedRange* range) {
    if (!ReadLine()) return false;
    // start-end perms offset dev inode   path
    const char* p = line_;
    // range->path points into line_ and is valid only until the next Next.
    range->start = static_cast<uintptr_t>(ParseHex(p));
    if (*p == '-') ++p;
    range->end = static_cast<uintptr_t>(ParseHex(p));
    while (*p == ' ') ++p;
    SkipField(p);  // permissions
    range->offset = ParseHex(p);
    while (*p == ' ') ++p;
    SkipField(p);  // device
    SkipField(p);  // inode
    range->path = p;
    return true;
}

// Finds the first file mapping holding the address. The name, cut to size, is written to out, or
// "<UNKNOWN>" when no mapping matches.
bool ModuleOfAddress(uintptr_t address, char* out, size_t size) {
    PathBuilder name(out, size);
    MapsReader maps;
    MappedRange range;
    while (maps.Next(&range)) {
        if (address >= range.start && address < range.end && range.path[0] == '/') {
            name.Add(range.path);
            return true;
        }
    }
    name.Add("<UNKNOWN>");
    return false;
}

CivilTime CivilTimeOf(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Moves rest into 0 to 86399: -1 second becomes day -1 at 86399 seconds, which is 1969-12-31
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to year, month and day (proleptic Gregorian).
    int64_t z = days + 719468;
    // Days are counted from 0000-03-01 in 400-year eras of 146097 days; the subtraction rounds
    // negative z down, not toward zero.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March (mp 0), so the leap day falls at the end of the year.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilTime time;
    time.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    time.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year. For seconds 0, dayOfEra is 135080,
    // yearOfEra 369, dayOfYear 306 and mp 10, which gives 1/1/1970.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest / 60 % 60);
    time.second = static_cast<int>(rest % 60);
    return time;
}

}  // namespace crash
