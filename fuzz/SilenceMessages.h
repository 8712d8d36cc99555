// Fuzz targets run millions of inputs: the message log's output window and
// warning box are turned off once, before the first input.
#pragma once

#include "messages/zMessage.h"
#include "standin/ui.h"

inline void SilenceMessagesOnce() {
    static const bool silenced = [] {
        host::SetOutputSink([](const char*) {});
        host::SetWarningSink([](const char*) {});
        gMessage.verbosity = 0;
        return true;
    }();
    (void)silenced;
}
