// The end of the whole-program run: the statistics blocks, the list of
// functions that failed, the move of the driver log into ErrorLogs, and the
// progress a front end follows.
#include <string>

#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "output/vModule.h"
#include "plugin/RunProgress.h"
#include "plugin/WholeProgram.h"
#include "plugin/vBrenvik.h"
#include "support/text.h"

// Null until a front end installs one, so ReportRunProgress does nothing by default.
RunProgressHook gRunProgressHook = nullptr;
RunProgress gRunProgress;

void ReportRunProgress() {
    if (gRunProgressHook) gRunProgressHook(gRunProgress);
}

// The current function and module are cleared first, so WriteDriverLog writes no module or
// function heading over the statistics lines.
void WriteStatistics(int stage) {
    gCurrentFunction = nullptr;
    gCurrentModule = nullptr;
    InfoToDriverLog("---------- Statistic ----------");
    InfoToDriverLog("Decompiled functions - " + std::to_string(gDriver->decompiledFunctions.Count()));
    InfoToDriverLog("Error in functions   - " + std::to_string(gDriver->errorFunctions.Count()));
    // The problem count is written only at stage 0, after the walk.
    if (stage < 1) InfoToDriverLog("Problem in functions - " + std::to_string(gDriver->problemFunctions.Count()));
    if (stage == 2) {
        // A cppFiles of -1 means the module loop never set it; it is shown as 0.
        if (gDriver->cppFiles < 0) gDriver->cppFiles = 0;
        InfoToDriverLog("Created .cpp files   - " + std::to_string(gDriver->cppFiles));
        InfoToDriverLog("Created .h files     - " + std::to_string(gDriver->headerFiles));
    }
    InfoToDriverLog("\n");
}

void ListErrorFunctions() {
    if (gDriver->errorFunctions.Empty()) return;
    InfoToDriverLog("Brenvik: List of error functions...");
    for (uint32_t start : gDriver->errorFunctions) {
        vFunction* function = FindFunction(start);
        std::string line = "\t";
        // A start address with no cached function is printed as eight hex digits instead.
        line += function ? function->Label() : text::Format("0x%08X", start);
        InfoToDriverLog(line);
    }
}

void MoveDriverLog() {
    // Nothing to move when the driver never named its log.
    if (gDriver->logName.empty()) return;
    std::string moved = gOutputFolders.errorLogs + std::string(text::FileNamePart(gDriver->logName));
    // The original is deleted only after the copy succeeded, so a failed copy leaves the log where
    // it was.
    if (CopyFileOver(gDriver->logName, moved)) DeleteFileQuietly(gDriver->logName);
}
