// The user interface of the stand-in host, played on a console.
//
// The decompiler reaches the host's user interface through these calls (the
// host's `callui` codes are given with each). The output window is standard
// output and the warning box standard error, unless a caller installs other
// sinks (tests capture the texts that way).
#pragma once

#include <cstdint>

namespace standin {

using TextSink = void (*)(const char* text);

// callui 23: prints a text to the output window.
void ui_output(const char* text);
// callui 21, kind 2: shows a text in the warning box.
void ui_warning_box(const char* text);

// Replaces the output window or warning box (null restores the console).
void SetOutputSink(TextSink sink);
void SetWarningSink(TextSink sink);

}  // namespace standin
