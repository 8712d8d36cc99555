#include "host/DebugInfoAccess.h"

#include "symbols/vMsSymType.h"
#include "symbols/vSymType.h"

// The image and program-database loader plugs in here; until it does, the
// root is never loaded and the single-function command answers false.

void CreateDebugInfoRoot() {}

bool DebugInfoLoaded() { return false; }

void LoadDebugInformation() {}

void WriteDebugInfoLogs(const std::string&) {}

DebugCoverage DebugSymbolAt(uint32_t address) {
    if (!gSymTypes) return DebugCoverage::kNoSymbol;
    vSymType* symbol = gSymTypes->FindSymbolByAddress(address);
    if (!symbol) return DebugCoverage::kNoSymbol;
    return symbol->tag == kTagFunction ? DebugCoverage::kFunctionSymbol : DebugCoverage::kOtherSymbol;
}

bool DebugModuleCovers(uint32_t) { return false; }
