// The host's user interface, which the stand-in plays on a console.
//
// The decompiler reaches the host's user interface through these calls (the
// host's `callui` codes are given with each). The output window is standard
// output and the warning box standard error, unless a caller installs other
// sinks (tests capture the texts that way).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// callui 23: prints a text to the output window.
void ui_output(const char* text);
// callui 21, kind 2: shows a text in the warning box.
void ui_warning_box(const char* text);

// callui 10: the address under the cursor (-1 when none); the command line
// sets it.
uint32_t ui_screen_ea();

// callui 21, kind 9: shows the wait box with a text (a format; a leading
// "HIDECANCEL\n" is not shown). The console shows it as a progress line on
// standard error, only when standard error is a terminal. Kind 10 hides it.
void ui_show_wait_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ui_hide_wait_box();

// callui 29: true once the user asked to cancel. Ctrl+C asks (after
// InstallCancelHandler); a second Ctrl+C ends the program.
bool ui_cancel_requested();

// callui 36 (move the analysis indicator) and 37 (mark the host busy): a
// console has neither, so both do nothing.
void ui_analysis_indicator(uint32_t address, int state);
void ui_busy(int state);

// callui 47: non-zero when a user interface is present (the console), 0 in
// batch use; the plug-in then installs no menu items.
uintptr_t ui_main_window();

// callui 66 and 67: the menu is a table of commands that the front end can
// press. Adding inserts the item after the item at `path` (compared without
// regard to case; at the end when there is none) and answers true; the new
// item's path is the folder of `path` + "/" + `name`. Removing takes the
// item's path and answers whether it was there.
using MenuCallback = bool (*)(void* userData);
bool ui_add_menu_item(const char* path, const char* name, const char* hotkey, int flags, MenuCallback callback,
                      void* userData);
bool ui_del_menu_item(const char* path);

}  // namespace host
