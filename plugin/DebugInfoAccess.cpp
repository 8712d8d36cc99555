/*
 * Wraps the global debug-information root for the driver: creates it on demand, loads it into the
 * output root, writes its logs, and answers look-ups by address. Each query answers "none" or
 * false while the root does not exist.
 */
#include "plugin/DebugInfoAccess.h"

#include "debuginfo/vCVInfo.h"
#include "decompiler/RunState.h"
#include "symbols/vSymType.h"

void CreateDebugInfoRoot() {
    if (!gCVInfo) new vCVInfo();  // becomes the process-wide root and registry
}

bool DebugInfoLoaded() { return gCVInfo && gCVInfo->IsLoaded(); }

void LoadDebugInformation() {
    // The root has to exist before the output root is set and the load runs.
    CreateDebugInfoRoot();
    // The dump goes into the output root, not beside the image.
    gCVInfo->SetOutputRoot(gOutputFolders.root);
    gCVInfo->Load();
}

void WriteDebugInfoLogs(const std::string& errorLogsFolder) {
    // Without a root, no logs are written.
    if (!gCVInfo) return;
    gCVInfo->WriteAllModulesLog(errorLogsFolder);
    gCVInfo->WriteAllConstants(errorLogsFolder);
}

DebugCoverage DebugSymbolAt(uint32_t address) {
    if (!gCVInfo) return DebugCoverage::kNoSymbol;
    uint32_t tag = 0;
    if (!gCVInfo->DebugSymbolAt(address, &tag)) return DebugCoverage::kNoSymbol;
    // Any tag other than kTagFunction counts as another kind of symbol.
    return tag == kTagFunction ? DebugCoverage::kFunctionSymbol : DebugCoverage::kOtherSymbol;
}

bool DebugModuleCovers(uint32_t address) { return gCVInfo && gCVInfo->FindModuleContaining(address); }
