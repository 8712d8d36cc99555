// The crash report: an internal error in one function, one module or a
// command of the whole-program run writes its report into ErrorLogs and the
// run goes on; a real fault signal writes the report of the innermost
// boundary and ends the process by the same signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/CrashReport.h"
#include "crash/ReportFile.h"
#include "crash/TestFault.h"
#include "debuginfo/vCVInfo.h"
#include "host/area.h"
#include "host/names.h"
#include "output/vModule.h"
#include "plugin/WholeProgram.h"
#include "support/InternalError.h"
#include "tests/spine/DriverFixture.h"

namespace {

const char kHeader[] = "\n//===================== UNHANDLED EXCEPTION =====================\n\n";
const char kCallStack[] = "\n//========================== CALLSTACK ==========================\n\n";
const char kModules[] = "\n//=========================== MODULES ===========================\n\n";
const char kModuleList[] = "Module list: names, addresses, sizes, time stamps and file times:\r\n";
const char kEnd[] = "\n//===============================================================\n\n";
const char kBlend[] = "?Blend@@YAHHHH@Z";

// The files of a folder with the given extension.
std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension) found.push_back(entry.path());
    return found;
}

// The lines of the call stack section.
std::vector<std::string> CallStackLines(const std::string& report) {
    std::vector<std::string> lines;
    size_t at = report.find(kCallStack);
    if (at == std::string::npos) return lines;
    at += sizeof kCallStack - 1;
    for (size_t end; (end = report.find('\n', at)) != std::string::npos && end > at; at = end + 1)
        lines.push_back(report.substr(at, end - at));
    return lines;
}

// The sections in order, the description of `name` and, for a command, the module list.
void ExpectReportShape(const std::string& report, const std::string& name, bool withModules) {
    size_t header = report.find(kHeader);
    ASSERT_NE(header, std::string::npos) << report;
    size_t description = report.find(" caused a " + name + " in module ", header);
    EXPECT_NE(description, std::string::npos) << report;
    size_t registers = report.find("\nEAX=", header);
    EXPECT_NE(registers, std::string::npos) << report;
    size_t stack = report.find(kCallStack, header);
    EXPECT_LT(registers, stack) << report;
    EXPECT_FALSE(CallStackLines(report).empty()) << report;
    size_t modules = report.find(kModules);
    EXPECT_EQ(modules != std::string::npos, withModules) << report;
    if (withModules) {
        EXPECT_NE(report.find(kModuleList, modules), std::string::npos) << report;
    }
    EXPECT_EQ(report.size() - report.rfind(kEnd), sizeof kEnd - 1) << report;
}

struct CrashReportTest : DriverTest {
    void TearDown() override {
        gTestFault = TestFault();
        DriverTest::TearDown();
    }
    bool Run() { return DecompileAllCommand(nullptr); }
    void Arm(FaultPlace place, const std::string& name, FaultKind kind = FaultKind::kInternalError) {
        gTestFault.place = place;
        gTestFault.kind = kind;
        gTestFault.name = name;
    }
    fs::path ErrorLogs() { return root / "ErrorLogs"; }
};

// An internal error in one function: its report without the module list and
// a copy of its log in ErrorLogs, "Exception in function" in its block of the
// driver log, and the run goes on to the end.
TEST_F(CrashReportTest, AnInternalErrorInOneFunction) {
    Open("statements");
    uint32_t start = Address(kBlend);
    Arm(FaultPlace::kFunction, kBlend);
    EXPECT_TRUE(Run());
    vFunction* f = FindFunction(start);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->exception);
    EXPECT_TRUE(gDriver->errorFunctions.Contains(start));
    EXPECT_GT(gDriver->decompiledFunctions.Count(), 1);

    std::string report = ReadFile(ErrorLogs() / (f->fileBase + ".rpt"));
    ExpectReportShape(report, std::string("Test fault in ") + kBlend, false);
    // No registers for an internal error; its stack is where it was thrown.
    EXPECT_NE(report.find("<UNKNOWN> at 0000:00000000\nEAX=00000000  EBX=00000000"), std::string::npos) << report;
    EXPECT_NE(report.find("\nCS=0000   DS=0000  SS=0000  ES=0000   FS=0000  GS=0000\n"), std::string::npos);
    for (const std::string& line : CallStackLines(report))
        EXPECT_EQ(line.rfind("0000:", 0), 0u) << line;

    // The copy of the function's log holds what the function wrote before the fault.
    EXPECT_TRUE(fs::exists(ErrorLogs() / (f->fileBase + ".log")));
    EXPECT_FALSE(fs::exists(root / "Temp" / (f->fileBase + ".log")));
    std::string log = ReadFile(ErrorLogs() / "Quarnix.log");
    EXPECT_NE(log.find("++ Decompile " + f->Label() + "\nException in function\n++\n"), std::string::npos) << log;
    EXPECT_NE(log.find("++ DONE ++"), std::string::npos) << log;
    EXPECT_EQ(FilesWithExtension(ErrorLogs(), ".rpt").size(), 1u);
}

// An internal error in one module: its report after the module's log name,
// a copy of the log, "Exception in module" in the driver log, and the other
// modules and the headers are still written.
TEST_F(CrashReportTest, AnInternalErrorInOneModule) {
    Open("modules");
    ModuleList& modules = gCVInfo->Modules();
    vModule* failing = nullptr;
    int userModules = 0;
    for (int i = 0; i < modules.Count(); ++i) {
        if (!modules.IsInUserCode(modules.At(i)->TextStart())) continue;
        ++userModules;
        if (!failing) failing = modules.At(i);
    }
    ASSERT_TRUE(failing);
    ASSERT_GT(userModules, 1);
    Arm(FaultPlace::kModule, failing->name);
    EXPECT_TRUE(Run());

    std::string report = ReadFile(ErrorLogs() / (failing->shortName + ".rpt"));
    ExpectReportShape(report, "Test fault in " + failing->name, false);
    EXPECT_TRUE(fs::exists(ErrorLogs() / (failing->shortName + ".log")));
    std::string log = ReadFile(ErrorLogs() / "Quarnix.log");
    EXPECT_NE(log.find("++ Compile module " + failing->shortName + "...\nException in module\n++\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("++ DONE ++"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(root / (failing->shortName + ".cpp")));
    EXPECT_EQ(gDriver->cppFiles, userModules);
    EXPECT_GT(FilesWithExtension(root, ".cpp").size(), 0u);
}

// An internal error in a command: the report is named after the analysed
// file and lists the mapped modules; the command ends, the host goes on.
TEST_F(CrashReportTest, AnInternalErrorInACommand) {
    Open("statements");
    Arm(FaultPlace::kCommand, "");
    EXPECT_FALSE(Run());
    EXPECT_NE(output.find("Quarnix: internal error - Test fault in the command"), std::string::npos) << output;
    std::string report = ReadFile(ErrorLogs() / "statements.rpt");
    ExpectReportShape(report, "Test fault in the command", true);
    // This test program is one of the mapped files, with its size and date.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    size_t line = report.find(std::string(self) + ", loaded at 0x");
    ASSERT_NE(line, std::string::npos) << report;
    std::string entry = report.substr(line, report.find("\r\n", line) - line);
    EXPECT_NE(entry.find(" bytes - "), std::string::npos) << entry;
    EXPECT_NE(entry.find(" - file date is "), std::string::npos) << entry;

    // A second failure appends a second report to the same file.
    EXPECT_FALSE(Run());
    report = ReadFile(ErrorLogs() / "statements.rpt");
    EXPECT_EQ(Count(report, kHeader), 2) << report;
}

// An internal error while the classes are distributed to the headers: the
// report of the command kind, named after the analysed file; no header is
// written, and the run still ends completed.
TEST_F(CrashReportTest, AnInternalErrorInTheHeaderDistribution) {
    Open("modules");
    Arm(FaultPlace::kHeaders, "");
    EXPECT_TRUE(Run());
    ExpectReportShape(ReadFile(ErrorLogs() / "modules.rpt"), "Test fault in the headers", true);
    EXPECT_EQ(gDriver->headerFiles, 0);
    EXPECT_TRUE(FilesWithExtension(root, ".h").empty());
    std::string log = ReadFile(ErrorLogs() / "Quarnix.log");
    EXPECT_NE(log.find("Exception at creation of headers\n"), std::string::npos) << log;
    EXPECT_NE(log.find("++ DONE ++"), std::string::npos) << log;
}

// Runs `body` in a child process; answers the signal that ended it, or -1
// when it exited.
template <typename Body>
int SignalOfChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// A real access violation while one function is decompiled: the function's
// report with the fault's registers and a copy of its log, then the process
// ends by the same signal.
TEST_F(CrashReportTest, ARealFaultInOneFunctionEndsTheProcessBySignal) {
    Open("statements");
    Arm(FaultPlace::kFunction, kBlend, FaultKind::kSegmentationFault);
    EXPECT_EQ(SignalOfChild([this] { Run(); }), SIGSEGV);
    gTestFault = TestFault();

    std::vector<fs::path> reports = FilesWithExtension(ErrorLogs(), ".rpt");
    ASSERT_EQ(reports.size(), 1u);
    std::string report = ReadFile(reports[0]);
    ExpectReportShape(report, "EXCEPTION_ACCESS_VIOLATION", false);
    // The faulting instruction lies in the test program, and it heads the stack.
    size_t at = report.find(" at ");
    ASSERT_NE(at, std::string::npos);
    std::string location = report.substr(at + 4, 13);
    EXPECT_NE(location, "0000:00000000");
    std::vector<std::string> stack = CallStackLines(report);
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack[0].substr(0, 13), location) << report;
    EXPECT_NE(report.find("EIP=" + location.substr(5)), std::string::npos) << report;
    fs::path copy = reports[0];
    EXPECT_TRUE(fs::exists(copy.replace_extension(".log")));
}

// Recurses until the stack runs out (long before the bound).
int Deeper(int depth) {
    if (depth > (1 << 30)) return 0;
    volatile char frame[256];
    frame[depth % 256] = static_cast<char>(depth);
    return Deeper(depth + 1) + frame[0];
}

// A stack overflow inside a boundary is reported from the alternate stack.
TEST(CrashSignals, AStackOverflowIsReportedFromTheAlternateStack) {
    fs::path folder = fs::path(::testing::TempDir()) / "crash_overflow";
    fs::remove_all(folder);
    fs::create_directories(folder);
    int signal = SignalOfChild([&] {
        // A small stack keeps the child fast.
        struct rlimit limit = {1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_STACK, &limit);
        gOutputFolders.errorLogs = folder.string() + "/";
        InstallCrashHandlers();
        CrashBoundary boundary(kCrashFunction);
        boundary.SetLog((folder / "Deep.log").string(), nullptr);
        Deeper(0);
    });
    EXPECT_EQ(signal, SIGSEGV);
    std::string report = ReadFile(folder / "Deep.rpt");
    EXPECT_NE(report.find(" caused a EXCEPTION_STACK_OVERFLOW in module "), std::string::npos) << report;
    // The stack is cut at its frame limit, the handler's own frames left out.
    std::vector<std::string> stack = CallStackLines(report);
    EXPECT_GT(stack.size(), static_cast<size_t>(InternalError::kMaxFrames) / 2);
    EXPECT_LE(stack.size(), static_cast<size_t>(InternalError::kMaxFrames));
    fs::remove_all(folder);
}

// The verdict by mode, the loading flag cleared, and an exception of another
// type reported by its message without a stack.
TEST(CrashSignals, VerdictsAndTheLoadingFlag) {
    fs::path folder = fs::path(::testing::TempDir()) / "crash_verdicts";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string saved = gOutputFolders.errorLogs;
    gOutputFolders.errorLogs = folder.string() + "/";
    for (CrashMode mode : {kCrashCommand, kCrashModule, kCrashFunction}) {
        CrashBoundary boundary(mode);
        boundary.SetLog((folder / "Unit.log").string(), nullptr);
        gDebugLoading = 1;
        EXPECT_EQ(WriteCrashReport(CrashEventOf(std::runtime_error("plain failure")), mode),
                  mode == kCrashCommand ? 0 : 1);
        EXPECT_EQ(gDebugLoading, 0);
        EXPECT_EQ(InnermostCrashBoundary(), &boundary);
    }
    EXPECT_EQ(InnermostCrashBoundary(), nullptr);
    std::string report = ReadFile(folder / "Unit.rpt");
    EXPECT_EQ(Count(report, " caused a plain failure in module <UNKNOWN> at 0000:00000000\n"), 3) << report;
    EXPECT_TRUE(CallStackLines(report).empty()) << report;
    EXPECT_EQ(Count(report, kModules), 1) << report;
    gOutputFolders.errorLogs = saved;
    fs::remove_all(folder);
}

// Dates of the module list, computed without the C library.
TEST(CrashSignals, CivilTimes) {
    struct Case {
        int64_t seconds;
        crash::CivilTime time;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {1709251199, {2024, 2, 29, 23, 59, 59}},
        {4107542400, {2100, 3, 1, 0, 0, 0}},
        {-1, {1969, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        crash::CivilTime t = crash::CivilTimeOf(c.seconds);
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  std::vector<int>({c.time.year, c.time.month, c.time.day, c.time.hour, c.time.minute, c.time.second}))
            << c.seconds;
    }
}

}  // namespace
