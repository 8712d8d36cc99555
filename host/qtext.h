// Text helpers of the host: bounded formatting, copy and append into
// fixed buffers. Every result is terminated and cut to the buffer.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Formats into `buffer`; answers the number of characters written (without
// the terminating zero), at most `bufferSize` - 1.
int qsnprintf(char* buffer, size_t bufferSize, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Copies `source` into `destination`; answers `destination`.
char* qstrncpy(char* destination, const char* source, size_t destinationSize);

// Appends `source` to the text in `destination`; answers `destination`.
char* qstrncat(char* destination, const char* source, size_t destinationSize);

}  // namespace host
