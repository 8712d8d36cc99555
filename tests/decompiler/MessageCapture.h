// The message log's lines while a test runs: a Capture in scope collects
// every line that reaches the driver's hook into gLines.
#pragma once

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

}  // namespace decompilertest
