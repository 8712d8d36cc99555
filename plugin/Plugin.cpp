#include "plugin/Plugin.h"

#include <exception>
#include <string>

#include "crash/CrashReport.h"
#include "crash/TestFault.h"
#include "decompiler/RunState.h"
#include "host/host_info.h"
#include "host/ui.h"
#include "messages/zMessage.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/WholeProgram.h"
#include "plugin/vBrenvik.h"
#include "plugin/version.h"
#include "support/text.h"

namespace {

// This is defined before PLUGIN in the same file, so it is initialised first and the c_str()
// pointer stored in PLUGIN stays valid.
const std::string kWantedName = ProductString();

// The guard of a command: the fatal error of the message log and internal
// errors end the command, not the program. An internal error (or a fault
// signal) writes the crash report with the module list first. Answers
// whether `body` finished.
template <typename Body>
bool Guarded(Body body) {
    // The boundary lives for the whole body, including the test fault injected ahead of it.
    CrashBoundary boundary;
    try {
        if (TestFaultArmed(FaultPlace::kCommand)) InjectTestFault(FaultPlace::kCommand, "");
        body();
        return true;
    } catch (const FatalError&) {
        return false;  // already reported by the message log
    } catch (const std::exception& error) {
        WriteCrashReport(CrashEventOf(error), kCrashCommand);
        // The command ends with false, and the host keeps running.
        gMessage.Message(kMsgError, std::string("Quarnix: internal error - ") + error.what());
        return false;
    }
}

}  // namespace

plugin_t PLUGIN = {
    76,
    0x40,
    PluginInit,
    PluginTerm,
    PluginRun,
    "This is a decompilate plugin.",
    "A decompile plugin module\n",
    kWantedName.c_str(),
    "",
};

int PluginInit() {
    // Other file types or compilers make the host skip the plugin.
    if (host::inf.filetype != host::kFileTypePE ||
        (host::inf.compilerId & 0x7F) != host::kCompilerMicrosoft) {
        return PLUGIN_SKIP;
    }
    if (host::ui_main_window()) {
        host::ui_add_menu_item("View/Open/Hex", "Decompile", "F2", 1, DecompileCommand, nullptr);
        host::ui_add_menu_item("View/Open/DEcompile", "Decompile all", "Ctrl+F2", 1, DecompileAllCommand,
                                  nullptr);
    }
    // No driver exists until a command creates one.
    gDriver = nullptr;
    InstallCrashHandlers();
    return PLUGIN_KEEP;
}

void PluginTerm() {
    // Without a main window no menu items were added, so none are removed.
    if (!host::ui_main_window()) return;
    host::ui_del_menu_item("View/Open/Decompile");
    host::ui_del_menu_item("View/Open/Decompile all");
}

const char* AboutText() {
    // Built once on the first call; the static string keeps the returned pointer valid.
    static const std::string about =
        text::FormatBounded(1024, "Quarnix plugin v%d.0%d beta\n\nDecompile single function - F2\nDecompile whole program - Ctrl+F2\n",
                            kVersionMajor, kVersionMinor);
    return about.c_str();
}

void PluginRun(int) { host::ui_output(AboutText()); }

bool DecompileCommand(void*) {
    gSingleFunctionMode = 1;
    bool loaded = true;
    Guarded([&] {
        CreateDriver();
        gDriver->LoadDebugInfo();
        if (!DebugInfoLoaded()) {
            loaded = false;
            return;
        }
        int skipped = 0;
        gDriver->DecompileFunction(host::ui_screen_ea(), 1, &skipped);
    });
    return loaded;
}

bool DecompileAllCommand(void*) {
    gSingleFunctionMode = 0;
    bool result = false;
    Guarded([&] {
        result = RunWholeProgram();
    });
    // This runs even when the body stopped on an error, so the wait box never stays open.
    if (gWaitBox) {
        host::ui_hide_wait_box();
        gWaitBox = 0;
    }
    return result;
}
