/*
 * Formats a 4-, 8- or 10-byte floating value as the shortest text std::to_chars gives,
 * NUL-terminated in buf. Any other size, a null value or a buffer too small yields false, with buf
 * left empty.
 */
#include "host/out_real.h"

#include <charconv>
#include <cstring>

namespace host {
namespace {

template <typename T>
std::to_chars_result Print(const void* value, size_t size, char* first, char* last) {
    // Zero-initialised so that bytes past size, such as the long double padding beyond the 10
    // read, stay zero.
    T number{};
    std::memcpy(&number, value, size);
    return std::to_chars(first, last, number);
}

}  // namespace

bool out_real(const void* value, int size, char* buf, size_t bufsize) {
    if (buf == nullptr || bufsize == 0) return false;
    buf[0] = '\0';
    if (value == nullptr) return false;
    char* last = buf + bufsize - 1;  // room for the terminating NUL
    std::to_chars_result r{};
    switch (size) {
        case 4: r = Print<float>(value, 4, buf, last); break;
        case 8: r = Print<double>(value, 8, buf, last); break;
        case 10:
            static_assert(sizeof(long double) >= 10, "x87 extended values need a long double");
            r = Print<long double>(value, 10, buf, last);
            break;
        default: return false;
    }
    if (r.ec != std::errc()) {
        buf[0] = '\0';
        return false;
    }
    *r.ptr = '\0';
    return true;
}

}  // namespace host
