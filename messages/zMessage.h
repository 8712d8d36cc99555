// The message log: every diagnostic of the system goes through the one
// process-wide instance `gMessage`. A message is formatted into one line and
// sent to the output window, to the log of the function being decompiled and,
// for warnings, errors and lines that ask for it, to the driver's hook.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/files.h"

enum MessageLevel : int {
    kMsgPlain = 0,
    kMsgInfo = 1,
    kMsgWarn = 2,
    kMsgError = 3,
    kMsgFatal = 4,
};

// What a level-4 message raises instead of ending the process: the guard of
// the running command catches it.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class zMessage {
public:
    using FatalHandler = void (*)();
    using Hook = void (*)(const char* line);

    zMessage();
    virtual ~zMessage();
    zMessage(const zMessage&) = delete;
    zMessage& operator=(const zMessage&) = delete;

    // `toHook` 1 sends the line to the hook whatever its level; `file` may be
    // null and `line` -1 when there is no source position.
    void Message(int level, const char* text, int toHook, const char* file, int line);
    void Message(int level, const char* text) { Message(level, text, 0, nullptr, -1); }
    void Message(int level, const std::string& text) { Message(level, text.c_str()); }

    // The text of the warning box for a message text.
    static std::string BoxText(std::string_view text);
    // The line as the output window receives it: tabs become four spaces and
    // every '%' becomes '_'.
    static std::string ForOutputWindow(std::string_view line);

    // Raises FatalError with the text of the last level-4 message.
    static void ThrowFatal();

    FatalHandler fatalHandler;
    Hook hook = nullptr;
    int8_t verbosity = 10;
    int32_t boxLevel = 4;
    host::qfile* functionLog = nullptr;

private:
    static std::string lastFatal_;
};

extern zMessage gMessage;
