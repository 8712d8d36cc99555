/*
 * Writes crash reports, either for a caught exception passed to WriteCrashReport or for a fault
 * signal caught by OnFaultSignal. Each CrashBoundary pushes itself onto a stack headed by
 * gInnermost and linked through outer, and pops itself when it ends. WriteReport picks the
 * boundary for the mode, copies that boundary's log into the error-log folder when it has one, and
 * appends the sections to the boundary's .rpt file. The signal path uses static buffers and raw
 * file calls. InstallCrashHandlers must run first: it caches the UTC offset, loads the unwinder
 * and registers the handlers. gWritingReport stops a failure during writing from starting a second
 * report.
 */
#include "crash/CrashReport.h"

#include <execinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <utility>

#include "crash/ReportFile.h"
#include "decompiler/RunState.h"
#include "host/host_info.h"
#include "host/ui.h"
#include "support/InternalError.h"

int gDebugLoading = 0;

namespace {

using crash::ReportFile;

// Top of the boundary stack; null when no boundary lives, which makes OnFaultSignal pass signals
// on.
CrashBoundary* gInnermost = nullptr;
// Set while a report is written: a second failure then ends at once.
volatile sig_atomic_t gWritingReport = 0;
// Seconds east of UTC, for the file dates of the module list (local time
// cannot be computed inside a signal handler).
long gUtcOffset = 0;

// Size of the static path buffers; PathBuilder cuts longer text and reports it as incomplete.
constexpr size_t kPathSize = 4096;

// The text of a file name up to its first '.'.
std::string BaseName(const std::string& path) {
    // "/logs/fn.1.log" gives "fn"; a name without '.' is kept whole, since find returns npos.
    std::string name = crash::FileNamePart(path.c_str());
    return name.substr(0, name.find('.'));
}

// Also the value returned when no report is written.
int Verdict(int mode) { return mode == kCrashCommand ? 0 : 1; }

// Walks outward for the first boundary of this mode and otherwise falls back to the innermost one,
// which is null when no boundary lives.
CrashBoundary* BoundaryFor(int mode) {
    for (CrashBoundary* b = gInnermost; b; b = b->outer)
        if (b->mode == mode) return b;
    return gInnermost;
}

// CS 0x33 and pc 0x401A2B print as "0033:00401A2B"; the pc is cut to its low 32 bits.
void WriteLocation(ReportFile& file, uint16_t cs, uintptr_t pc) {
    file.Hex(cs, 4);
    file.Text(":");
    file.Hex(static_cast<uint32_t>(pc), 8);
}

// On x86-64 ReadContext never fills ds and es, so they print as 0000 there.
void WriteRegisters(ReportFile& file, const CrashRegisters& r) {
    const struct {
        const char* label;
        uint32_t value;
    } wide[] = {{"EAX=", r.eax}, {"  EBX=", r.ebx}, {"  ECX=", r.ecx}, {"  EDX=", r.edx}, {"  ESI=", r.esi},
                {"\nEDI=", r.edi}, {"  EBP=", r.ebp}, {"  ESP=", r.esp}, {"  EIP=", r.eip}, {"  FLG=", r.flags}};
    for (const auto& w : wide) {
        file.Text(w.label);
        file.Hex(w.value, 8);
    }
    const struct {
        const char* label;
        uint16_t value;
    } segments[] = {{"\nCS=", r.cs}, {"   DS=", r.ds}, {"  SS=", r.ss}, {"  ES=", r.es}, {"   FS=", r.fs}, {"  GS=", r.gs}};
    for (const auto& s : segments) {
        file.Text(s.label);
        file.Hex(s.value, 4);
    }
    file.Text("\n");
}

// One line per frame in the order of event.frames, innermost first.
void WriteCallStack(ReportFile& file, const CrashEvent& event) {
    file.Text("\n//========================== CALLSTACK ==========================\n\n");
    char module[kPathSize];
    for (int i = 0; i < event.frameCount; ++i) {
        uintptr_t pc = reinterpret_cast<uintptr_t>(event.frames[i]);
        WriteLocation(file, event.registers.cs, pc);
        // The parameters are passed in registers and not known here.
        file.Text(" (0x00000000 0x00000000 0x00000000 0x00000000) ");
        // Rereads /proc/self/maps for every frame; an address in no file mapping prints
        // "<UNKNOWN>".
        crash::ModuleOfAddress(pc, module, sizeof module);
        file.Text(module);
        file.Text("\n");
    }
}

// One line of the module list: name, base, size, time stamp and file date.
void WriteModule(ReportFile& file, const char* path, uintptr_t base, uintptr_t end) {
    file.Text(path);
    file.Text(", loaded at 0x");
    file.LowerHex(static_cast<uint32_t>(base), 8);
    file.Text(" - ");
    file.Decimal(static_cast<int64_t>(end - base));
    file.Text(" bytes - ");
    struct stat status;
    // When stat fails, the time stamp prints as 00000000 and the date is left out.
    bool known = ::stat(path, &status) == 0;
    file.LowerHex(known ? static_cast<uint32_t>(status.st_mtime) : 0, 8);
    if (known) {
        // Uses the offset cached at install time, because local time cannot be computed in a
        // signal handler; a later change of offset is not seen.
        crash::CivilTime t = crash::CivilTimeOf(static_cast<int64_t>(status.st_mtime) + gUtcOffset);
        file.Text(" - file date is ");
        file.Decimal(t.month);
        file.Text("/");
        file.Decimal(t.day);
        file.Text("/");
        file.Decimal(t.year);
        file.Text(" ");
        file.Decimal(t.hour, 2);
        file.Text(":");
        file.Decimal(t.minute, 2);
        file.Text(":");
        file.Decimal(t.second, 2);
    }
    file.Text("\r\n");
}

// Every mapped file once, at the start of its first mapping, with the extent
// of the mappings of it that follow.
void WriteModules(ReportFile& file) {
    file.Text("\n//=========================== MODULES ===========================\n\n");
    file.Text("Module list: names, addresses, sizes, time stamps and file times:\r\n");
    // Static like the other path buffers, which keeps them off the fixed-size alternate stack, so
    // only one report can be written at a time.
    static char pending[kPathSize];
    pending[0] = '\0';
    uintptr_t base = 0, end = 0;
    crash::MapsReader maps;
    crash::MappedRange range;
    // Plain string equality written out by hand, keeping to code a signal handler may run.
    auto same = [](const char* a, const char* b) {
        while (*a && *a == *b) ++a, ++b;
        return *a == *b;
    };
    while (maps.Next(&range)) {
        // For example, /lib/a.so at offset 0 followed by its range at offset 0x1000 is written as
        // a single line spanning both.
        if (pending[0] && same(pending, range.path)) {
            end = range.end;
            continue;
        }
        if (pending[0]) WriteModule(file, pending, base, end);
        pending[0] = '\0';
        if (range.path[0] == '/' && range.offset == 0) {
            crash::PathBuilder(pending, sizeof pending).Add(range.path);
            base = range.start;
            end = range.end;
        }
    }
    if (pending[0]) WriteModule(file, pending, base, end);
}

void WriteSections(ReportFile& file, const CrashEvent& event, int mode) {
    file.Text("\n//===================== UNHANDLED EXCEPTION =====================\n\n");
    static char text[kPathSize];
    // readlink does not terminate the text, so one byte is held back for '\0'; on failure length
    // is -1 and "<UNKNOWN>" is printed.
    ssize_t length = ::readlink("/proc/self/exe", text, sizeof text - 1);
    text[length > 0 ? length : 0] = '\0';
    file.Text(length > 0 ? text : "<UNKNOWN>");
    file.Text(" caused a ");
    file.Text(event.name);
    file.Text(" in module ");
    // text is reused here once the program's name has been written.
    if (event.address) crash::ModuleOfAddress(event.address, text, sizeof text);
    file.Text(event.address ? text : "<UNKNOWN>");
    file.Text(" at ");
    WriteLocation(file, event.registers.cs, event.registers.eip);
    file.Text("\n");
    WriteRegisters(file, event.registers);
    WriteCallStack(file, event);
    if (mode == kCrashCommand) WriteModules(file);
    file.Text("\n//===============================================================\n\n");
}

// The report of `event`; `inSignal` keeps to what a signal handler may call.
int WriteReport(const CrashEvent& event, int mode, bool inSignal) {
    // A failure while a report is being written gets only the verdict.
    if (gWritingReport) return Verdict(mode);
    gWritingReport = 1;
    if (gDebugLoading) {
        // The UI call is left out inside a signal handler.
        if (!inSignal) host::ui_hide_wait_box();
        gDebugLoading = 0;
    }
    CrashBoundary* boundary = BoundaryFor(mode);
    const std::string& folder = gOutputFolders.errorLogs;
    // Nothing is written without a boundary, an error-log folder, and a report name; a function or
    // module boundary gets its name only from SetLog.
    if (boundary && !folder.empty() && !boundary->reportBase.empty()) {
        if (mode != kCrashCommand && !boundary->logPath.empty()) {
            // closeLog runs only outside a signal handler, where calling arbitrary code is
            // allowed; otherwise the file is copied as it stands.
            if (!inSignal && boundary->closeLog) {
                try {
                    boundary->closeLog();
                } catch (...) {
                    // The copy takes what reached the file.
                }
            }
            static char copy[kPathSize];
            crash::PathBuilder to(copy, sizeof copy);
            to.Add(folder.c_str()).Add(crash::FileNamePart(boundary->logPath.c_str()));
            // A destination path that was cut short skips the copy.
            if (to.Complete()) crash::CopyFileRaw(boundary->logPath.c_str(), copy);
        }
        static char path[kPathSize];
        crash::PathBuilder report(path, sizeof path);
        report.Add(folder.c_str()).Add(boundary->reportBase.c_str()).Add(".rpt");
        if (report.Complete()) {
            // Appends to any earlier reports of the same name; the destructor writes out the rest
            // when the scope ends.
            ReportFile file(path);
            WriteSections(file, event, mode);
        }
    }
    gWritingReport = 0;
    return Verdict(mode);
}

// The signal handlers.

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Indexed like kFaultSignals and filled by InstallCrashHandlers, so an unclaimed signal can be
// handed back.
struct sigaction gPreviousActions[4];
// The handler runs here, so a report can still be written after the thread's own stack has
// overflowed.
alignas(16) char gAlternateStack[256 * 1024];
// Static, so the captured frames outlive the stack of the code that fills them and cost no handler
// stack.
void* gSignalFrames[InternalError::kMaxFrames];

const char* SignalName(int signal, int code, uintptr_t faultAddress, uintptr_t stackPointer) {
    switch (signal) {
    case SIGSEGV: {
        // A fault close to the stack pointer: the stack ran into its guard.
        uintptr_t distance = faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
        // Within 64 KiB of the stack pointer counts as an overflow: sp 0x7ffd1000 and fault
        // 0x7ffcf000 are 0x2000 apart. sp is 0 when there was no context, which gives an access
        // violation.
        return stackPointer && distance < 65536 ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
    }
    case SIGBUS:
        return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION" : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default: return "Floating-point exception";
        }
    default:
        return "Unknown signal";
    }
}

// The registers of the interrupted code; the program counter and stack
// pointer in full.
void ReadContext(const void* context, CrashRegisters* r, uintptr_t* pc, uintptr_t* sp) {
    *pc = 0;
    *sp = 0;
    // Without a context the registers keep their zero values.
    if (!context) return;
#if defined(__x86_64__)
    // Each 64-bit register is cut to its low 32 bits; ds and es are not read on x86-64.
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    r->eax = static_cast<uint32_t>(g[REG_RAX]);
    r->ebx = static_cast<uint32_t>(g[REG_RBX]);
    r->ecx = static_cast<uint32_t>(g[REG_RCX]);
    r->edx = static_cast<uint32_t>(g[REG_RDX]);
    r->esi = static_cast<uint32_t>(g[REG_RSI]);
    r->edi = static_cast<uint32_t>(g[REG_RDI]);
    r->ebp = static_cast<uint32_t>(g[REG_RBP]);
    r->esp = static_cast<uint32_t>(g[REG_RSP]);
    r->eip = static_cast<uint32_t>(g[REG_RIP]);
    r->flags = static_cast<uint32_t>(g[REG_EFL]);
    // cs, gs and fs (and, on newer kernels, ss) are packed into one word.
    uint64_t segments = static_cast<uint64_t>(g[REG_CSGSFS]);
    r->cs = static_cast<uint16_t>(segments);
    r->gs = static_cast<uint16_t>(segments >> 16);
    r->fs = static_cast<uint16_t>(segments >> 32);
    r->ss = static_cast<uint16_t>(segments >> 48);
    *pc = static_cast<uintptr_t>(g[REG_RIP]);
    *sp = static_cast<uintptr_t>(g[REG_RSP]);
#elif defined(__i386__)
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    r->eax = g[REG_EAX];
    r->ebx = g[REG_EBX];
    r->ecx = g[REG_ECX];
    r->edx = g[REG_EDX];
    r->esi = g[REG_ESI];
    r->edi = g[REG_EDI];
    r->ebp = g[REG_EBP];
    r->esp = g[REG_ESP];
    r->eip = g[REG_EIP];
    r->flags = g[REG_EFL];
    r->cs = static_cast<uint16_t>(g[REG_CS]);
    r->ds = static_cast<uint16_t>(g[REG_DS]);
    r->ss = static_cast<uint16_t>(g[REG_SS]);
    r->es = static_cast<uint16_t>(g[REG_ES]);
    r->fs = static_cast<uint16_t>(g[REG_FS]);
    r->gs = static_cast<uint16_t>(g[REG_GS]);
    *pc = static_cast<uintptr_t>(g[REG_EIP]);
    *sp = static_cast<uintptr_t>(g[REG_UESP]);
#endif
}

// Index into gPreviousActions, or -1 for any other signal.
int SignalIndex(int signal) {
    for (int i = 0; i < 4; ++i)
        if (kFaultSignals[i] == signal) return i;
    return -1;
}

// Runs on the alternate stack; only async-signal-safe calls from here on.
void OnFaultSignal(int signal, siginfo_t* info, void* context) {
    CrashBoundary* boundary = gInnermost;
    int index = SignalIndex(signal);
    // Returning from a real fault runs the faulting instruction again, which now reaches the
    // restored previous action.
    if (!boundary && !gWritingReport && index >= 0) {
        // Not ours: the handler that was there before takes it.
        ::sigaction(signal, &gPreviousActions[index], nullptr);
        // A si_code of zero or less means the signal was sent by a process, not caused by an
        // instruction, so it would not come back by itself.
        if (info->si_code <= 0) ::raise(signal);  // sent, not a fault: send it again
        return;
    }
    // A fault during report writing skips the report and goes straight to the default action.
    if (boundary && !gWritingReport) {
        CrashEvent event;
        uintptr_t pc = 0, sp = 0;
        ReadContext(context, &event.registers, &pc, &sp);
        event.name = SignalName(signal, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr), sp);
        event.address = pc;
        // Safe to call here only because InstallCrashHandlers already made the first call.
        int count = ::backtrace(gSignalFrames, InternalError::kMaxFrames);
        // The stack from the faulting instruction outward, without this handler.
        int first = 0;
        // Drops this handler's own frames. If pc is not among the frames, first stays 0 and every
        // frame is kept.
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<uintptr_t>(gSignalFrames[i]) == pc) {
                first = i;
                break;
            }
        }
        event.frames = gSignalFrames + first;
        event.frameCount = count - first;
        // The verdict is ignored, since the process ends below either way.
        WriteReport(event, boundary->mode, true);
    }
    // End the process by the same signal.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

CrashEvent CrashEventOf(const std::exception& error) {
    CrashEvent event;
    event.name = error.what();
    // Any exception gives its message; only an InternalError also gives a stack. The registers and
    // address stay zero.
    if (const auto* internal = dynamic_cast<const InternalError*>(&error)) {
        event.frames = internal->Frames();
        event.frameCount = internal->FrameCount();
    }
    return event;
}

CrashBoundary::CrashBoundary(CrashMode boundaryMode) : mode(boundaryMode), outer(gInnermost) {
    // A root file "/data/prog.exe" gives the report name "prog".
    if (mode == kCrashCommand) {
        char name[1024] = {};
        host::get_root_filename(name, sizeof name);
        reportBase = BaseName(name);
    }
    gInnermost = this;
}

CrashBoundary::~CrashBoundary() {
    // Boundaries end in reverse order; unwinding may skip none of them.
    gInnermost = outer;
}

void CrashBoundary::SetLog(const std::string& path, std::function<void()> close) {
    logPath = path;
    closeLog = std::move(close);
    // Replaces the report name of any boundary, a command boundary included.
    reportBase = BaseName(path);
}

CrashBoundary* InnermostCrashBoundary() { return gInnermost; }

int WriteCrashReport(const CrashEvent& event, int mode) { return WriteReport(event, mode, false); }

void InstallCrashHandlers() {
    // A second call does nothing.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The first backtrace loads the unwinder, which allocates: not inside a handler.
    void* warm[2];
    ::backtrace(warm, 2);
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    // Cached now because localtime_r may not be called in a signal handler; it is left at 0 if
    // localtime_r fails.
    if (::localtime_r(&now, &local)) gUtcOffset = local.tm_gmtoff;

    stack_t stack = {};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    // The previous actions are kept so that OnFaultSignal can hand back signals raised outside
    // every boundary.
    for (int i = 0; i < 4; ++i) ::sigaction(kFaultSignals[i], &action, &gPreviousActions[i]);
}
