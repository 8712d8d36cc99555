// The decompilation driver: the one object between the commands and the
// per-function decompiler. It owns the output folders and the driver log,
// loads the debug information once, and turns a request for the function at
// an address into a `vFunction` whose pipeline has run.
#pragma once

#include <cstdint>
#include <string>

#include "crash/CrashReport.h"  // gDebugLoading, read by the crash report
#include "host/files.h"
#include "support/Array.h"

class vFunction;

class vBrenvik {
public:
    // Computes and creates the output folders, installs the cache comparisons
    // and the driver log hook, and starts an empty driver log.
    void Init();
    void OpenLog(const char* mode);
    void CloseLog();
    // Loads the debug information unless it is loaded already.
    void LoadDebugInfo();
    // Decompiles the function at `address` (following thunks, making code and
    // a function there when needed). Null when there is no function.
    vFunction* DecompileFunction(uint32_t address, int force, int* skipped);

    int32_t mainKind = 0;
    Array<uint32_t> problemFunctions;
    Array<uint32_t> errorFunctions;
    Array<uint32_t> decompiledFunctions;
    host::qfile* logFile = nullptr;
    std::string logName;
    int32_t cppFiles = -1;
    int32_t headerFiles = 0;
    bool moduleSectionOpen = false;
};

// The driver, null until the first command creates it.
extern vBrenvik* gDriver;
// 1 while the whole-program run shows its wait box (and keeps going).
extern int gWaitBox;

// Creates the driver and the debug-information root on first use.
void CreateDriver();
// The message log's hook: appends a text to the driver log under the
// current function's header line.
void WriteDriverLog(const char* text);
// An information message that the driver log receives too.
void InfoToDriverLog(const std::string& text);

// Notices the user's cancel request: the wait box goes and the run's
// keep-going flag is cleared. True when there was one.
bool NoticeCancelRequest();

// Copies a file over another; false when it could not.
bool CopyFileOver(const std::string& from, const std::string& to);
// Deletes a file when it exists; a failure is not reported.
void DeleteFileQuietly(const std::string& path);

// A compiler-made special name or a function of the standard library: never
// decompiled, and never counted as an error.
bool IsNeverDecompiled(const vFunction& function);

// Makes code at an address: 1 when an instruction is there afterwards.
int MakeCode(uint32_t address);
// Follows jump thunks inside ".text" to the function behind them.
uint32_t ResolveThunk(uint32_t address);

// The output root for a database path: the path without its file name's
// extension, plus a separator. A file name without an extension gets the
// suffix ".out" so that the root is never a parent folder.
std::string OutputRootFor(const std::string& databasePath);
