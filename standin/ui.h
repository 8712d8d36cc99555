// The controls of the stand-in's console user interface: where the output
// window's text goes, the cursor, the cancel request and the menu. The
// command line and the tests play the user's part with them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/ui.h"

namespace host {

using TextSink = void (*)(const char* text);

// Replaces the output window or warning box (null restores the console).
void SetOutputSink(TextSink sink);
// The console stream that stands for the output window: standard output
// unless a command keeps that for its product (null restores it).
void SetOutputStream(std::FILE* stream);
void SetWarningSink(TextSink sink);
// Keeps only warnings and errors in the console output window and draws no
// progress line.
void SetQuietOutput(bool quiet);

// Sets the address under the cursor that ui_screen_ea answers.
void SetScreenAddress(uint32_t address);

// The line the wait box shows now, empty when hidden (also when not drawn).
const char* WaitBoxText();

// The cancel request that ui_cancel_requested answers: asked, cleared, and
// asked by Ctrl+C once the handler is installed.
void RequestCancel();
void ClearCancelRequest();
void InstallCancelHandler();

// Whether ui_main_window answers a window.
void SetUserInterfacePresent(bool present);

struct MenuItem {
    std::string path;  // "View/Open/Decompile"
    std::string name;
    std::string hotkey;
    MenuCallback callback = nullptr;
    void* userData = nullptr;
};

// The items in menu order; `index` from 0 to MenuItemCount() - 1.
int MenuItemCount();
const MenuItem& GetMenuItem(int index);

// Presses the item whose name or path equals `nameOrPath` (without regard to
// case): runs its callback and answers its result; false when there is none.
bool PressMenuItem(const char* nameOrPath);

}  // namespace host
