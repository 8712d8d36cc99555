// What the whole-program run tells a front end while it works: after every
// function of the walk and after every module. The host shows only its wait
// box; a console front end draws a progress line from this.
#pragma once

#include <string>

struct RunProgress {
    int functionsDone = 0;      // decompiled so far
    int functionsQueued = 0;    // callees still to visit on the work stack
    std::string function;       // the function just handled (empty between phases)
    int modulesDone = 0;        // modules handled by the module loop
    int moduleCount = 0;        // modules of the debug information
    std::string module;         // the module just handled (empty before the loop)
};

using RunProgressHook = void (*)(const RunProgress& progress);

// Installed by a front end; null when nobody listens.
extern RunProgressHook gRunProgressHook;
// The state reported last.
extern RunProgress gRunProgress;

// Calls the hook, when one is installed.
void ReportRunProgress();
