#include "standin/ui.h"

#include <cstdio>

namespace standin {
namespace {
// Plain function pointers: they stay valid during static destruction, when
// the message log writes its closing line.
TextSink outputSink = nullptr;
TextSink warningSink = nullptr;
}  // namespace

void ui_output(const char* text) {
    if (outputSink) return outputSink(text);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void ui_warning_box(const char* text) {
    if (warningSink) return warningSink(text);
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void SetOutputSink(TextSink sink) { outputSink = sink; }
void SetWarningSink(TextSink sink) { warningSink = sink; }

}  // namespace standin
