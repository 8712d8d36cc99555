/*
 * Formatting, copying and appending into caller buffers, bounded by the size the caller gives.
 * Each function writes nothing when the buffer is null or its size is zero. Otherwise each ends
 * what it writes with a NUL. qstrncat reuses qstrncpy on the room left after the existing text.
 */
#include "standin/qtext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace host {

int qsnprintf(char* buffer, size_t bufferSize, const char* format, ...) {
    if (!buffer || bufferSize == 0) return 0;
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(buffer, bufferSize, format, args);
    va_end(args);
    if (wanted < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf answers the length the whole text would need, so the result is cut to what was
    // stored: 10 wanted in a buffer of 8 answers 7.
    return static_cast<size_t>(wanted) < bufferSize ? wanted : static_cast<int>(bufferSize - 1);
}

char* qstrncpy(char* destination, const char* source, size_t destinationSize) {
    if (!destination || destinationSize == 0) return destination;
    // strnlen stops at destinationSize - 1 so the NUL always fits; a null source copies nothing
    // and leaves an empty text.
    size_t length = source ? strnlen(source, destinationSize - 1) : 0;
    std::memcpy(destination, source ? source : "", length);
    destination[length] = '\0';
    return destination;
}

char* qstrncat(char* destination, const char* source, size_t destinationSize) {
    if (!destination || destinationSize == 0 || !source) return destination;
    size_t used = strnlen(destination, destinationSize);
    if (used >= destinationSize) return destination;  // not terminated: leave it
    // The room left, counting the old NUL's place, bounds the appended text: with size 8 and 5
    // used, qstrncpy gets size 3 and copies at most 2 characters.
    qstrncpy(destination + used, source, destinationSize - used);
    return destination;
}

size_t CopyBounded(const std::string& text, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return 0;
    size_t length = std::min(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

}  // namespace host
