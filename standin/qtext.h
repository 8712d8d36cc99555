// The stand-in's bounded copy of its name and file texts into callers' buffers.
#pragma once

#include <cstddef>
#include <string>

#include "host/qtext.h"

namespace host {

// Copies a text into `buffer`, cut to `bufferSize` - 1 characters; answers
// the length copied (0 with no buffer).
size_t CopyBounded(const std::string& text, char* buffer, size_t bufferSize);

}  // namespace host
