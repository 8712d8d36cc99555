#include "host/files.h"

namespace host {

qfile* qfopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

int qfputs(const char* text, qfile* file) { return file && text ? std::fputs(text, file) : EOF; }
int qflush(qfile* file) { return file ? std::fflush(file) : EOF; }
int qfclose(qfile* file) { return file ? std::fclose(file) : EOF; }

}  // namespace host
