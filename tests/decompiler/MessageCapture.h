// The message log's lines while a test runs: a Capture in scope collects
// every line that reaches the driver's hook into gLines; ErrorLines picks
// the error lines out of such a text.
#pragma once

#include <sstream>
#include <string>

#include "messages/zMessage.h"

namespace decompilertest {

inline std::string gLines;

struct Capture {
    Capture() {
        gLines.clear();
        gMessage.hook = [](const char* line) { gLines += line; };
    }
    ~Capture() { gMessage.hook = nullptr; }
};

// The error lines among captured messages or a log's text.
inline std::string ErrorLines(const std::string& lines) {
    std::istringstream in(lines);
    std::string line, errors;
    while (std::getline(in, line))
        if (line.rfind("Error:", 0) == 0) errors += line + "\n";
    return errors;
}

}  // namespace decompilertest
