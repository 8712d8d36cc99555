// Collects the lines the message log sends to the driver's hook (warnings and
// errors) while a test runs, and keeps the output window quiet.
#pragma once

#include <string>

#include "messages/zMessage.h"
#include "standin/ui.h"

namespace varstest {

class WarningCapture {
public:
    WarningCapture() {
        lines_.clear();
        host::SetOutputSink([](const char*) {});
        gMessage.hook = [](const char* line) { lines_ += line; };
    }
    ~WarningCapture() {
        gMessage.hook = nullptr;
        host::SetOutputSink(nullptr);
    }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // Every line so far; the record is emptied.
    std::string Take() { return std::exchange(lines_, std::string()); }

private:
    static inline std::string lines_;
};

}  // namespace varstest
