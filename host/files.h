// File calls of the stand-in host: text files opened "wt" (replace) or "at"
// (append). Every call accepts a null handle and then does nothing, so writes
// to a log that could not be opened are skipped.
//
// The host keeps what went wrong: every file that could not be opened or
// written is remembered once, with the reason, for the front end to report.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

using qfile = std::FILE;

qfile* qfopen(const char* path, const char* mode);
int qfputs(const char* text, qfile* file);
int qflush(qfile* file);
int qfclose(qfile* file);

}  // namespace host
