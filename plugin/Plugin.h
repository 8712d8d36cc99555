// The plug-in entry: the descriptor the host sees, its three operations, and
// the two menu commands "Decompile" (F2) and "Decompile all" (Ctrl+F2).
#pragma once

struct plugin_t {
    int version;
    int flags;
    int (*init)();
    void (*term)();
    void (*run)(int argument);
    const char* comment;
    const char* help;
    const char* wanted_name;
    const char* wanted_hotkey;
};

extern plugin_t PLUGIN;

inline constexpr int PLUGIN_SKIP = 0;
inline constexpr int PLUGIN_KEEP = 2;

// Accepts a PE database made by Microsoft's compiler and installs the menu
// items when there is a main window.
int PluginInit();
void PluginTerm();
// The About text, shown in the host's message box (the output window here).
void PluginRun(int argument);
// The About text itself.
const char* AboutText();

// The single-function command: true when a function was decompiled or
// attempted, false when the debug information could not be loaded.
bool DecompileCommand(void* userData);
// The whole-program command.
bool DecompileAllCommand(void* userData);
