#include "app/decompile_command.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "decompiler/vFunction.h"
#include "plugin/Plugin.h"
#include "plugin/RunProgress.h"
#include "plugin/vBrenvik.h"
#include "standin/analysis.h"
#include "standin/files.h"
#include "standin/functions.h"
#include "standin/host_info.h"
#include "standin/names.h"
#include "standin/ui.h"

namespace {

// The file the host loads the plug-in from.
constexpr const char* kPluginFile = "Quarnix.plw";

struct CommandLine {
    host::AnalysisOptions options;
    bool quiet = false;
    std::string at;
    std::string name;
};

// Parses IMAGE [--at A] [--name N] [--out DIR] [--quiet]; false after printing the problem.
bool Parse(const char* command, const std::vector<std::string>& arguments, bool wantsTarget, CommandLine* line,
           std::FILE* err) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool takesValue = argument == "--out" || (wantsTarget && (argument == "--at" || argument == "--name"));
        if (takesValue) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                std::fprintf(err, "quarnix %s: %s needs a value\n", command, argument.c_str());
                return false;
            }
            const std::string& value = arguments[++i];
            if (argument == "--out") line->options.outputFolder = value;
            else if (argument == "--at") line->at = value;
            else line->name = value;
        } else if (argument == "--quiet" || argument == "-q") {
            line->quiet = true;
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(err, "quarnix %s: unknown option '%s'\n", command, argument.c_str());
            return false;
        } else if (line->options.imagePath.empty()) {
            line->options.imagePath = argument;
        } else {
            std::fprintf(err, "quarnix %s: more than one image given ('%s')\n", command, argument.c_str());
            return false;
        }
    }
    if (line->options.imagePath.empty() || (wantsTarget && line->at.empty() == line->name.empty())) {
        if (wantsTarget) std::fputs("Usage: quarnix decompile IMAGE (--at ADDRESS | --name NAME) [--out DIR] [--quiet]\n", err);
        else std::fputs("Usage: quarnix decompile-all IMAGE [--out DIR] [--quiet]\n", err);
        return false;
    }
    return true;
}

// "0x401000" (hexadecimal) or "4198400" (decimal), within 32 bits.
bool ParseAddress(const std::string& text, uint32_t* address) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    // strtoull would take leading blanks and a sign.
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(*digits)) : std::isdigit(static_cast<unsigned char>(*digits))))
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (errno || *end != '\0' || value > 0xFFFFFFFFull) return false;
    *address = static_cast<uint32_t>(value);
    return true;
}

// The function with that host name, or the one function whose undecorated
// qualified name it is. Prints why when there is none or more than one.
bool FindFunctionByName(const std::string& name, uint32_t* address, std::FILE* err) {
    uint32_t byHostName = host::get_name_ea(host::BADADDR, name.c_str());
    if (byHostName != host::BADADDR) {
        *address = byHostName;
        return true;
    }
    std::vector<uint32_t> matches;
    for (size_t n = 0; n < host::get_func_qty(); ++n) {
        uint32_t start = host::getn_func(n)->startEA;
        if (QualifiedNameOfDeclaration(host::GetDemangledName(start)) == name) matches.push_back(start);
    }
    if (matches.size() == 1) {
        *address = matches[0];
        return true;
    }
    if (matches.empty()) {
        std::fprintf(err, "quarnix decompile: no function is named '%s'\n", name.c_str());
    } else {
        std::fprintf(err, "quarnix decompile: '%s' names %zu functions; give the address with --at:\n", name.c_str(),
                     matches.size());
        for (uint32_t start : matches) {
            std::fprintf(err, "  0x%08X %s\n", start, host::GetDemangledName(start).c_str());
        }
    }
    return false;
}

// Creates the output folder with its Temp and ErrorLogs folders, where the
// driver will put them, and makes sure that they can be written: a folder
// that cannot is reported before any work. (The driver itself creates them
// silently.)
bool PrepareOutputFolders(const char* command, const CommandLine& line, std::FILE* err) {
    std::string root = OutputRootFor(host::DatabasePathFor(line.options.imagePath, line.options.outputFolder));
    for (const std::string& folder : {root, root + "Temp", root + "ErrorLogs"}) {
        std::filesystem::path path(folder);
        if (!path.has_filename()) path = path.parent_path();  // the root ends with a separator
        std::error_code ec;
        std::string reason;
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec)) {
            reason = "it exists and is not a folder";
        } else if (std::filesystem::create_directories(path, ec); ec) {
            reason = ec.message();
        }
        if (!reason.empty()) {
            std::fprintf(err, "quarnix %s: cannot create the output folder %s: %s\n", command, folder.c_str(),
                         reason.c_str());
            return false;
        }
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            std::fprintf(err, "quarnix %s: cannot write into the output folder %s: %s\n", command, folder.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Reports the files the run could not open or write: the first one and how
// many more. True when there was one.
bool ReportFileFailures(const char* command, std::FILE* err) {
    const std::vector<std::string>& failures = host::FileFailures();
    if (failures.empty()) return false;
    std::fprintf(err, "quarnix %s: cannot write %s", command, failures.front().c_str());
    if (failures.size() > 1) std::fprintf(err, " (and %zu more files)", failures.size() - 1);
    std::fputc('\n', err);
    return true;
}

// Copies the function's C++ text, as written to its .cpp file, to `out`;
// nothing when the file could not be written (that failure is reported).
void PrintFunctionText(const vFunction& function, std::FILE* out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(function.CppPath(), ec)) return;
    std::FILE* file = std::fopen(function.CppPath().c_str(), "rb");
    if (!file) return;
    char buffer[8192];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) std::fwrite(buffer, 1, count, out);
    std::fclose(file);
    std::fflush(out);
}

// Opens the image and loads the plug-in; 0 when both worked, else the exit status.
int OpenAndLoad(const char* command, const CommandLine& line, std::FILE* err) {
    if (!PrepareOutputFolders(command, line, err)) return 2;
    // The output window's messages are progress and diagnostics: standard
    // output is kept for the C++ text.
    host::SetOutputStream(err);
    host::SetQuietOutput(line.quiet);
    host::ClearFileFailures();
    host::AnalysisReport report;
    std::string error;
    if (!host::AnalyseImage(line.options, &report, &error)) {
        std::fprintf(err, "quarnix %s: %s\n", command, error.c_str());
        return 2;
    }
    for (const std::string& note : report.notes) std::fprintf(err, "quarnix %s: %s\n", command, note.c_str());
    host::SetUserInterfacePresent(true);
    host::LoadPlugin(kPluginFile, PLUGIN.wanted_name);
    if (PLUGIN.init() != PLUGIN_KEEP) {
        std::fprintf(err, "quarnix %s: %s is not a 32-bit PE image built by Microsoft Visual C++\n", command,
                     line.options.imagePath.c_str());
        host::CloseAnalysis();
        return 1;
    }
    return 0;
}

void Unload() {
    PLUGIN.term();
    host::CloseAnalysis();
}

}  // namespace

int OpenImageForCommand(const char* command, const std::string& image, const std::string& outputFolder,
                        std::FILE* err) {
    CommandLine line;
    line.options.imagePath = image;
    line.options.outputFolder = outputFolder;
    return OpenAndLoad(command, line, err);
}

void CloseImageAfterCommand() { Unload(); }

std::string QualifiedNameOfDeclaration(const std::string& declaration) {
    // The argument list starts at the first '(' that does not belong to an
    // operator's name or a quoted special name.
    size_t open = std::string::npos;
    int quote = 0, angle = 0;
    for (size_t i = 0; i < declaration.size(); ++i) {
        char c = declaration[i];
        if (c == '`') ++quote;
        else if (c == '\'' && quote > 0) --quote;
        else if (quote == 0 && c == '<') ++angle;
        else if (quote == 0 && c == '>' && angle > 0) --angle;
        else if (quote == 0 && angle == 0 && c == '(') {
            if (declaration.compare(i >= 8 ? i - 8 : 0, 8, "operator") == 0 && declaration.compare(i, 2, "()") == 0) {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    std::string head = declaration.substr(0, open);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    // The name starts after the last blank outside template brackets and quotes.
    quote = angle = 0;
    for (size_t i = head.size(); i-- > 0;) {
        char c = head[i];
        if (c == '\'') ++quote;
        else if (c == '`' && quote > 0) --quote;
        else if (quote == 0 && c == '>') ++angle;
        else if (quote == 0 && c == '<' && angle > 0) --angle;
        else if (quote == 0 && angle == 0 && c == ' ') {
            std::string name = head.substr(i + 1);
            // "operator ==" style names keep their word.
            if (i >= 8 && head.compare(i - 8, 8, "operator") == 0) continue;
            return name;
        }
    }
    return head;
}

int RunDecompileCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    CommandLine line;
    if (!Parse("decompile", arguments, true, &line, err)) return 2;
    uint32_t address = 0;
    if (!line.at.empty() && !ParseAddress(line.at, &address)) {
        std::fprintf(err, "quarnix decompile: '%s' is not an address\n", line.at.c_str());
        return 2;
    }
    if (int status = OpenAndLoad("decompile", line, err)) return status;
    if (!line.name.empty() && !FindFunctionByName(line.name, &address, err)) {
        Unload();
        return 1;
    }
    host::SetScreenAddress(address);
    gCurrentFunction = nullptr;
    bool attempted = host::PressMenuItem("Decompile");
    bool decompiled = attempted && gCurrentFunction && gCurrentFunction->decompiled;
    if (attempted && !gCurrentFunction) std::fprintf(err, "quarnix decompile: no function is at 0x%08X\n", address);
    if (decompiled) PrintFunctionText(*gCurrentFunction, out);
    Unload();
    bool lostFiles = ReportFileFailures("decompile", err);
    return decompiled && !lostFiles ? 0 : 1;
}

namespace {

// Where the whole-program run reports its progress: on a terminal one line
// that rewrites itself (at most ten times a second), elsewhere one line per
// module.
struct AllProgress {
    std::FILE* err = nullptr;
    bool terminal = false;
    bool quiet = false;
    std::chrono::steady_clock::time_point lastDrawn;
    int lastModule = 0;
};
AllProgress allProgress;

void ShowRunProgress(const RunProgress& progress) {
    if (allProgress.quiet) return;
    if (!allProgress.terminal) {
        if (progress.modulesDone == allProgress.lastModule) return;
        allProgress.lastModule = progress.modulesDone;
        std::fprintf(allProgress.err, "quarnix decompile-all: module %d of %d: %s (%d functions decompiled)\n",
                     progress.modulesDone, progress.moduleCount, progress.module.c_str(), progress.functionsDone);
        std::fflush(allProgress.err);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    bool moduleStep = progress.modulesDone != allProgress.lastModule;
    if (!moduleStep && now - allProgress.lastDrawn < std::chrono::milliseconds(100)) return;
    allProgress.lastDrawn = now;
    allProgress.lastModule = progress.modulesDone;
    if (!gWaitBox) return;  // cancelled: the wait box is gone
    std::string where = progress.modulesDone > 0 ? "module " + progress.module : progress.function;
    if (where.size() > 60) where = where.substr(0, 57) + "...";
    if (progress.moduleCount == 0) {
        host::ui_show_wait_box("Decompiling... %d done, %d queued - %s", progress.functionsDone,
                               progress.functionsQueued, where.c_str());
    } else {
        host::ui_show_wait_box("Decompiling... %d done, %d of %d modules written - %s", progress.functionsDone,
                               progress.modulesDone, progress.moduleCount, where.c_str());
    }
}

// Where the files went and the statistics of the run, as far as it came.
void PrintRunSummary(const std::string& root, bool completed, std::FILE* err) {
    if (!gDriver) return;
    std::fprintf(err, "quarnix decompile-all: %s; files in %s\n",
                 completed ? "done" : (host::ui_cancel_requested() ? "cancelled" : "stopped"), root.c_str());
    std::fprintf(err, "  decompiled functions %d, error functions %d, problem functions %d",
                 gDriver->decompiledFunctions.Count(), gDriver->errorFunctions.Count(),
                 gDriver->problemFunctions.Count());
    if (completed) std::fprintf(err, ", .cpp files %d, .h files %d", gDriver->cppFiles, gDriver->headerFiles);
    std::fputc('\n', err);
}

}  // namespace

int RunDecompileAllCommand(const std::vector<std::string>& arguments, std::FILE* err) {
    CommandLine line;
    if (!Parse("decompile-all", arguments, false, &line, err)) return 2;
    if (int status = OpenAndLoad("decompile-all", line, err)) return status;
    allProgress = AllProgress();
    allProgress.err = err;
    allProgress.terminal = ::isatty(::fileno(err)) == 1;
    allProgress.quiet = line.quiet;
    gRunProgressHook = ShowRunProgress;
    bool result = host::PressMenuItem("Decompile all");
    gRunProgressHook = nullptr;
    PrintRunSummary(OutputRootFor(host::DatabasePathFor(line.options.imagePath, line.options.outputFolder)), result,
                    err);
    Unload();
    bool lostFiles = ReportFileFailures("decompile-all", err);
    return result && !lostFiles ? 0 : 1;
}
