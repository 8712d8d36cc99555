#include "plugin/vBrenvik.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "crash/TestFault.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/host_info.h"
#include "host/items.h"
#include "host/names.h"
#include "host/segment.h"
#include "host/ui.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "output/vModule.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/version.h"
#include "support/text.h"

// Made by CreateDriver on first use; later calls keep the same driver and its log name.
vBrenvik* gDriver = nullptr;
// 1 while the wait box of the whole-program run is up; NoticeCancelRequest sets it to 0.
int gWaitBox = 0;

namespace {

constexpr char kSeparator = std::filesystem::path::preferred_separator;
constexpr const char* kDefaultPluginFile = "Quarnix.plw";

// Creates a folder (with its missing parents) unless it exists; a failure is
// not reported, as writes into a missing folder are skipped.
void CreateFolderIfAbsent(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) std::filesystem::create_directories(path, error);
}

// The plug-in's own file name: the loaded entry with our wanted name.
std::string PluginFileName() {
    std::string wanted = ProductString();
    for (host::plugin_info_t* p = host::get_plugins(); p; p = p->next) {
        if (p->loaded && p->name == wanted) return std::string(text::FileNamePart(p->path));
    }
    return kDefaultPluginFile;
}

}  // namespace

// Only the file name part is searched for a dot, so a dot in a folder is ignored. For example,
// "C:\db\prog.idb" gives "C:\db\prog\", "C:\db\prog" gives "C:\db\prog.out\", and ".hidden" (dot
// at 0) gives ".hidden.out\".
std::string OutputRootFor(const std::string& databasePath) {
    std::string_view fileName = text::FileNamePart(databasePath);
    size_t folderLength = databasePath.size() - fileName.size();
    size_t dot = fileName.rfind('.');
    std::string root;
    if (dot == std::string_view::npos || dot == 0) {
        root = databasePath + ".out";
    } else {
        root = databasePath.substr(0, folderLength + dot);
    }
    return root + kSeparator;
}

void CreateDriver() {
    if (gDriver) return;
    gDriver = new vBrenvik();
    gDriver->Init();
    CreateDebugInfoRoot();
}

void vBrenvik::Init() {
    InitCppNameCaches();
    // From here on every message goes through WriteDriverLog.
    gMessage.hook = WriteDriverLog;

    std::string database = host::database_idb();
    // The path is cut to 260 characters before the folders are derived from it.
    if (database.size() > 260) database.resize(260);
    gOutputFolders.root = OutputRootFor(database);
    std::string_view fileName = text::FileNamePart(database);
    gOutputFolders.databaseFolder = database.substr(0, database.size() - fileName.size());
    gOutputFolders.temp = gOutputFolders.root + "Temp" + kSeparator;
    gOutputFolders.errorLogs = gOutputFolders.root + "ErrorLogs" + kSeparator;

    CreateFolderIfAbsent(gOutputFolders.root);
    CreateFolderIfAbsent(gOutputFolders.temp);
    CreateFolderIfAbsent(gOutputFolders.errorLogs);
    gModuleRoot = gOutputFolders.root;

    // Opening with "wt" empties the log from any earlier driver; all later writes append to it.
    OpenLog("wt");
    CloseLog();
}

void vBrenvik::OpenLog(const char* mode) {
    // An already open log only gets the hook installed again; `mode` is ignored then.
    if (logFile) {
        gMessage.hook = WriteDriverLog;
        return;
    }
    if (logName.empty()) {
        // Cut the plug-in's own file name (not the joined path) at its first '.',
        // so that a dot in a folder name cannot move the log.
        std::string plugin = PluginFileName();
        logName = gOutputFolders.root + plugin.substr(0, plugin.find('.')) + ".log";
    }
    logFile = host::qfopen(logName.c_str(), mode);
}

void vBrenvik::CloseLog() {
    host::qfclose(logFile);
    logFile = nullptr;
}

void WriteDriverLog(const char* text) {
    if (!gDriver) return;
    // The log is opened and closed again for every message.
    gDriver->OpenLog("at");
    // The first message during a module heads the module's section.
    if (gCurrentModule && !gCurrentModule->headerWritten) {
        host::qfputs(gCurrentModule->CompileHeaderLine().c_str(), gDriver->logFile);
        gDriver->moduleSectionOpen = true;
    }
    vFunction* function = gCurrentFunction;
    if (function && !function->headerWritten) {
        host::qfputs(("++ Decompile " + function->Label() + "\n").c_str(), gDriver->logFile);
        function->headerWritten = true;
    }
    host::qfputs(text, gDriver->logFile);
    gDriver->CloseLog();
}

void InfoToDriverLog(const std::string& text) { gMessage.Message(kMsgInfo, text.c_str(), 1, nullptr, -1); }

void vBrenvik::LoadDebugInfo() {
    if (DebugInfoLoaded()) return;
    // The "HIDECANCEL" prefix keeps the cancel button off the loading wait box.
    host::ui_show_wait_box("HIDECANCEL\nLoading debug info...");
    gDebugLoading = 1;
    ClearCppNameCaches();
    LoadDebugInformation();
    WriteDebugInfoLogs(gOutputFolders.errorLogs);
    gDebugLoading = 0;
    host::ui_hide_wait_box();
}

bool IsNeverDecompiled(const vFunction& function) {
    if (!function.prototype) return false;
    // A compiler-made special name: `vector deleting destructor' and the like.
    std::string name = function.prototype->UnqualifiedName();
    // At least two characters, so that a lone backquote does not count; "`vector deleting
    // destructor'" matches.
    bool compilerMadeName = name.size() >= 2 && name.front() == '`' && name.back() == '\'';
    return compilerMadeName || function.prototype->IsInStandardLibrary();
}

int MakeCode(uint32_t address) {
    uint32_t flags = host::get_flags_ex(address, 0);
    if (host::isCode(flags)) return 1;
    // Data of a section that holds no code (a function pointer variable that
    // a jump goes through, an import slot) never becomes code.
    const host::segment_t* segment = host::getseg(address);
    if (!segment || !segment->IsCode()) return 0;
    // Data is undefined first so that ua_code can put an instruction at the address.
    if (host::isData(flags)) host::do_unknown(address, 0);
    return host::ua_code(address) > 0 ? 1 : 0;
}

vFunction* vBrenvik::DecompileFunction(uint32_t address, int force, int* skipped) {
    *skipped = 0;
    address = ResolveThunk(address);

    host::func_t* hostFunction = host::get_func(address);
    if (!hostFunction) {
        if (!MakeCode(address)) {
            gMessage.Message(kMsgWarn, text::FormatBounded(256, "vBrenvik: Can't convert data to code - 0x%08X", address));
            return nullptr;
        }
        // BADADDR as the end lets the host find the function's end itself.
        if (!host::add_func(address, host::BADADDR)) {
            gMessage.Message(kMsgWarn, text::FormatBounded(256, "vBrenvik: Not a function - 0x%08X", address));
            return nullptr;
        }
        hostFunction = host::get_func(address);
        if (!hostFunction) return nullptr;
    }

    vFunction* function = FindOrCreateFunction(hostFunction);
    if ((!force && function->decompiled) || IsNeverDecompiled(*function)) {
        *skipped = 1;
    } else {
        // One function is one boundary: an internal error ends this function
        // only, and the run goes on with the next.
        function->headerWritten = false;
        // With no current module, messages during the function head the function's section and not
        // the module's; the module is restored afterwards.
        vModule* module = gCurrentModule;
        gCurrentModule = nullptr;
        CrashBoundary boundary(kCrashFunction);
        try {
            function->OpenLog();
            boundary.SetLog(function->LogPath(), [function] { function->CloseLog(); });
            if (TestFaultArmed(FaultPlace::kFunction)) InjectTestFault(FaultPlace::kFunction, host::GetName(function->start));
            function->Decompile();
            function->CloseLog();
        } catch (const FatalError&) {
            // The log is closed before the fatal error leaves the function.
            function->CloseLog();
            throw;  // a fatal message ends the command, not only this function
        } catch (const std::exception& error) {
            // The report closes the function's log and keeps a copy of it.
            if (WriteCrashReport(CrashEventOf(error), kCrashFunction)) {
                function->CloseLog();
                function->exception = true;
                function->decompiled = false;
                WriteDriverLog("Exception in function\n");
                if (kDeleteTemporaryFiles) DeleteFileQuietly(function->LogPath());
            }
        }
        // Closes the function's section in the driver log, if a message opened one.
        if (function->headerWritten) {
            WriteDriverLog("++\n");
            function->headerWritten = false;
        }
        gCurrentModule = module;
    }

    if (function->decompiled) {
        decompiledFunctions.AddUnique(function->start);
        if (!gSingleFunctionMode && kDeleteTemporaryFiles) DeleteFileQuietly(function->LogPath());
    }
    host::ui_analysis_indicator(address, 0);
    // The result is ignored here; callers test gWaitBox instead.
    NoticeCancelRequest();
    return function;
}

bool NoticeCancelRequest() {
    if (!host::ui_cancel_requested()) return false;
    host::ui_hide_wait_box();
    gWaitBox = 0;
    return true;
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    std::error_code error;
    // Overwrites an existing target; any error makes the result false.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

void DeleteFileQuietly(const std::string& path) {
    // An empty path is ignored, and so is a failed removal.
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::remove(path, error);
}
