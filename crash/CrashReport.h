// The crash report: when the decompiler's own code fails (an internal error,
// or a fault signal) inside one of the three boundaries (a command, one
// function, one module or the headers), a plain-text report of the failure,
// the registers and the call stack (and, for a command, the mapped modules)
// is appended to ErrorLogs/<name>.rpt, and the log of the function or module
// being processed is copied next to it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

enum CrashMode : int {
    kCrashCommand = 0,   // a command: the report lists the modules
    kCrashModule = 1,    // one module of a whole-program run, or one header
    kCrashFunction = 2,  // one function
};

// 1 while debug information is being loaded; a report written then hides
// the wait box and clears it.
extern int gDebugLoading;

// The registers at a fault, each cut to its low 32 bits; all zero for an
// internal error.
struct CrashRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0, esp = 0, eip = 0, flags = 0;
    uint16_t cs = 0, ds = 0, ss = 0, es = 0, fs = 0, gs = 0;
};

// What failed: the exception name (or the internal error's message), the
// registers, the faulting address and the call stack, innermost first.
struct CrashEvent {
    const char* name = "";
    CrashRegisters registers;
    uintptr_t address = 0;
    void* const* frames = nullptr;
    int frameCount = 0;
};

// The event of a caught exception: an `InternalError` brings its message
// and stack, any other exception its message only.
CrashEvent CrashEventOf(const std::exception& error);

// One boundary, innermost last: while it lives, a fault signal writes its
// report. The report is named after the log file (the function's or the
// module's) or, for a command, after the analysed file.
class CrashBoundary {
public:
    // A command boundary's report is named after the host's file; a function
    // or module boundary's after its log, given by `SetLog` once known.
    explicit CrashBoundary(CrashMode mode = kCrashCommand);
    ~CrashBoundary();
    CrashBoundary(const CrashBoundary&) = delete;
    CrashBoundary& operator=(const CrashBoundary&) = delete;

    // The log of the unit of work (copied into ErrorLogs with the report) and
    // how to close it before the copy (not done for a fault signal).
    void SetLog(const std::string& path, std::function<void()> close);

    CrashMode mode;
    std::string reportBase;  // file name of the report without ".rpt"
    std::string logPath;     // empty: no log to copy
    std::function<void()> closeLog;
    CrashBoundary* outer = nullptr;
};

// The innermost living boundary, or null.
CrashBoundary* InnermostCrashBoundary();

// Writes the report of `event` for the innermost boundary of `mode`; the
// verdict is 1 (handle it here) for modes 1 and 2 and 0 for mode 0. A call
// while a report is being written returns the verdict at once.
int WriteCrashReport(const CrashEvent& event, int mode);

// Installs the fault-signal handlers on an alternate stack (once): SIGSEGV,
// SIGBUS, SIGFPE and SIGILL inside a boundary write the report of the
// innermost boundary and end the process by the same signal; outside a
// boundary the signal goes to the handler that was there before.
void InstallCrashHandlers();
