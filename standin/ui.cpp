/*
 * Plays the host's user interface on a console. Output-window and warning text go to replaceable
 * sinks or to standard streams. A wait box becomes a progress line on a terminal stderr, Ctrl+C
 * sets a cancel flag, and the menu is an ordered list. Console writes go through
 * WriteAroundProgress, so a drawn progress line is erased before the text and redrawn after it.
 * The state is file-level and changed only through the Set and Request functions.
 */
#include "standin/ui.h"

#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "support/text.h"

namespace host {
namespace {
// Plain function pointers: they stay valid during static destruction, when
// the message log writes its closing line.
TextSink outputSink = nullptr;
std::FILE* outputStream = nullptr;  // null: standard output
TextSink warningSink = nullptr;
bool quietOutput = false;

// The value ui_screen_ea answers until SetScreenAddress sets another.
uint32_t screenAddress = 0xFFFFFFFF;
bool userInterfacePresent = true;
// volatile sig_atomic_t because OnInterrupt writes it from a signal handler.
volatile std::sig_atomic_t cancelRequested = 0;

std::string& WaitText() {
    static std::string* text = new std::string;  // never destroyed: used at exit
    return *text;
}

std::vector<MenuItem>& Menu() {
    static std::vector<MenuItem> items;
    return items;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

// Clears the progress line: carriage return and "erase to end of line".
void ClearProgressLine() { std::fputs("\r\033[K", stderr); }

void OnInterrupt(int) {
    if (cancelRequested) {
        // Second Ctrl+C: end the program the way an unhandled one would.
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    // The first Ctrl+C only sets the flag; it takes effect only where code asks
    // ui_cancel_requested.
    cancelRequested = 1;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int FindMenuItem(const std::string& key, bool byName) {
    auto& items = Menu();
    for (size_t i = 0; i < items.size(); ++i) {
        // Paths always compare without case, names only with byName. So adding and deleting go by
        // path while pressing also accepts a name, and the first match in menu order wins.
        if (text::EqualsNoCase(items[i].path, key) || (byName && text::EqualsNoCase(items[i].name, key)))
            return static_cast<int>(i);
    }
    return -1;
}

// Writes console text around a shown progress line: the line is cleared
// first and drawn again below the text.
void WriteAroundProgress(const char* text, std::FILE* stream) {
    // With quiet output the progress line is never drawn.
    bool progress = !WaitText().empty() && StderrIsTerminal() && !quietOutput;
    if (progress) ClearProgressLine();
    // Flushed even without a progress line, so stderr text written earlier comes out ahead of this
    // text.
    std::fflush(stderr);
    std::fputs(text, stream);
    std::fflush(stream);
    if (progress) {
        std::fputs(WaitText().c_str(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

// A message line of the warning or a higher level ("Warn:", "Error:", "Fatal:").
static bool IsWarningOrWorse(const char* text) {
    std::string_view line(text);
    return line.starts_with("Warn:") || line.starts_with("Error:") || line.starts_with("Fatal:");
}

void ui_output(const char* text) {
    if (outputSink) return outputSink(text);
    // In quiet mode only lines starting with Warn:, Error: or Fatal: reach the console, while a
    // set sink still receives every line.
    if (quietOutput && !IsWarningOrWorse(text)) return;
    WriteAroundProgress(text, outputStream ? outputStream : stdout);
}

void ui_warning_box(const char* text) {
    if (warningSink) return warningSink(text);
    WriteAroundProgress(text, stderr);
}

void SetOutputSink(TextSink sink) { outputSink = sink; }
void SetOutputStream(std::FILE* stream) { outputStream = stream; }
void SetWarningSink(TextSink sink) { warningSink = sink; }
void SetQuietOutput(bool quiet) { quietOutput = quiet; }

uint32_t ui_screen_ea() { return screenAddress; }
void SetScreenAddress(uint32_t address) { screenAddress = address; }

void ui_show_wait_box(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = text::FormatV(format, args);
    va_end(args);
    static constexpr std::string_view kHideCancel = "HIDECANCEL\n";
    // A leading "HIDECANCEL\n" is dropped, and line breaks become spaces, so the text stays on the
    // one line that ClearProgressLine can erase.
    if (text::StartsWith(line, kHideCancel)) line.erase(0, kHideCancel.size());
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    // Stored even when nothing is drawn, so WaitBoxText answers it and WriteAroundProgress knows a
    // line is shown.
    WaitText() = line;
    if (StderrIsTerminal() && !quietOutput) {
        ClearProgressLine();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
}

void ui_hide_wait_box() {
    // Hiding an already hidden box writes nothing to stderr.
    if (WaitText().empty()) return;
    WaitText().clear();
    if (StderrIsTerminal() && !quietOutput) {
        ClearProgressLine();
        std::fflush(stderr);
    }
}

const char* WaitBoxText() { return WaitText().c_str(); }

bool ui_cancel_requested() { return cancelRequested != 0; }
void RequestCancel() { cancelRequested = 1; }
void ClearCancelRequest() { cancelRequested = 0; }

void InstallCancelHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by Ctrl+C resume rather than fail.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

// Neither the analysis indicator nor the busy state has a console form; both calls are ignored.
void ui_analysis_indicator(uint32_t, int) {}
void ui_busy(int) {}

uintptr_t ui_main_window() { return userInterfacePresent ? 1 : 0; }
void SetUserInterfacePresent(bool present) { userInterfacePresent = present; }

bool ui_add_menu_item(const char* path, const char* name, const char* hotkey, int /*flags*/, MenuCallback callback,
                      void* userData) {
    if (!path || !name || !callback) return false;
    std::string anchor = path;
    MenuItem item{FolderOf(anchor) + name, name, hotkey ? hotkey : "", callback, userData};
    auto& items = Menu();
    int after = FindMenuItem(anchor, false);
    // The item goes right after the item whose path equals the anchor, or at the end when none
    // does.
    items.insert(after < 0 ? items.end() : items.begin() + after + 1, std::move(item));
    return true;
}

bool ui_del_menu_item(const char* path) {
    if (!path) return false;
    int index = FindMenuItem(path, false);
    if (index < 0) return false;
    Menu().erase(Menu().begin() + index);
    return true;
}

int MenuItemCount() { return static_cast<int>(Menu().size()); }
const MenuItem& GetMenuItem(int index) { return Menu()[static_cast<size_t>(index)]; }

bool PressMenuItem(const char* nameOrPath) {
    if (!nameOrPath) return false;
    int index = FindMenuItem(nameOrPath, true);
    if (index < 0) return false;
    MenuItem item = Menu()[static_cast<size_t>(index)];  // the callback may change the menu
    return item.callback(item.userData);
}

}  // namespace host
