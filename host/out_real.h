// Text of a floating value, as the host's real-number printer gives it.
#pragma once

#include <cstddef>

namespace host {

// Formats the value of `size` bytes at `value` (4: float, 8: double, 10: x87
// extended) into `buf`: the shortest decimal text that reads back to the same
// value ("0.1", "2", "1e+20", "-inf", "nan"). False, with `buf` empty when it
// has room, for another size or a buffer too small for the text.
bool out_real(const void* value, int size, char* buf, size_t bufsize);

}  // namespace host
