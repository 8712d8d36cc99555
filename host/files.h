// File calls of the host: text files opened "wt" (replace) or "at"
// (append). Every call accepts a null handle and then does nothing, so writes
// to a log that could not be opened are skipped.
#pragma once

#include <cstdio>

namespace host {

using qfile = std::FILE;

qfile* qfopen(const char* path, const char* mode);
int qfputs(const char* text, qfile* file);
int qflush(qfile* file);
int qfclose(qfile* file);

}  // namespace host
