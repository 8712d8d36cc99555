// What the driver asks of the debug information: the root's life cycle, the
// load with its logs, and the two look-ups of thunk resolution.
#pragma once

#include <cstdint>
#include <string>

// Creates the debug-information root (with its symbol registry) once.
void CreateDebugInfoRoot();
// True once a load completed.
bool DebugInfoLoaded();
// Runs the loader of the image and its debug information.
void LoadDebugInformation();
// Writes AllModules.log and AllConstants.log into `errorLogsFolder`.
void WriteDebugInfoLogs(const std::string& errorLogsFolder);

enum class DebugCoverage {
    kNoSymbol,        // no symbol covers the address
    kFunctionSymbol,  // a function symbol covers it
    kOtherSymbol,     // another kind of symbol covers it
};
DebugCoverage DebugSymbolAt(uint32_t address);
// True when a module of the debug information covers the address.
bool DebugModuleCovers(uint32_t address);
