/*
 * Wraps the C stdio calls behind the host's qfile calls. Each path a call fails on is recorded
 * once, with the system's error text, for FileFailures. A map from each open file to its path lets
 * write, flush and close failures be reported by path; the entry is dropped on close. The record
 * lasts until ClearFileFailures.
 */
#include "standin/files.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace host {
namespace {

struct FileState {
    std::map<qfile*, std::string> openPaths;
    std::set<std::string> failedPaths;
    std::vector<std::string> failures;
};

FileState& State() {
    static FileState state;
    return state;
}

// An empty path, such as a file not opened through qfopen, is not recorded. failedPaths keeps only
// the first failure of each path.
void NoteFailure(const std::string& path, int error) {
    if (path.empty()) return;
    FileState& state = State();
    if (state.failedPaths.insert(path).second) state.failures.push_back(path + ": " + std::strerror(error));
}

std::string PathOf(qfile* file) {
    auto it = State().openPaths.find(file);
    return it == State().openPaths.end() ? std::string() : it->second;
}

}  // namespace

qfile* qfopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    qfile* file = std::fopen(path, mode);
    if (file) State().openPaths[file] = path;
    else NoteFailure(path, errno);
    return file;
}

int qfputs(const char* text, qfile* file) {
    if (!file || !text) return EOF;
    int result = std::fputs(text, file);
    if (result == EOF) NoteFailure(PathOf(file), errno);
    return result;
}

int qflush(qfile* file) {
    if (!file) return EOF;
    int result = std::fflush(file);
    if (result == EOF) NoteFailure(PathOf(file), errno);
    return result;
}

int qfclose(qfile* file) {
    if (!file) return EOF;
    // The path is read and the map entry removed before fclose. After fclose the pointer may be
    // handed out again by a later fopen.
    std::string path = PathOf(file);
    State().openPaths.erase(file);
    // Buffered text reaches the disk at the latest here.
    int result = std::fclose(file);
    if (result == EOF) NoteFailure(path, errno);
    return result;
}

const std::vector<std::string>& FileFailures() { return State().failures; }

void ClearFileFailures() {
    State().failedPaths.clear();
    State().failures.clear();
}

}  // namespace host
