/*
 * Message composes one line from a level prefix, the text and an optional source position. It
 * sends that line to the output window, the function log, the hook and the warning box. A level-4
 * message stores its text and calls fatalHandler, which by default throws FatalError carrying that
 * text.
 */
#include "messages/zMessage.h"

#include "host/ui.h"
#include "support/text.h"

zMessage gMessage;
// Static because ThrowFatal is static and has no instance to read from.
std::string zMessage::lastFatal_;

namespace {
// Indexed by the MessageLevel value, 0 to 4.
const char* const kLevelPrefix[] = {"", "Info: ", "Warn: ", "Error:", "Fatal:"};
}

zMessage::zMessage() : fatalHandler(&zMessage::ThrowFatal) {}

zMessage::~zMessage() {
    if (verbosity > 0) host::ui_output("---------------\n");
}

void zMessage::ThrowFatal() { throw FatalError(lastFatal_); }

std::string zMessage::ForOutputWindow(std::string_view line) {
    std::string converted;
    converted.reserve(line.size());
    for (char c : line) {
        if (c == '\t') converted += "    ";
        else converted += c == '%' ? '_' : c;
    }
    return converted;
}

std::string zMessage::BoxText(std::string_view text) {
    std::string box(text);
    // Example: "Parse(12) failed" becomes "Parse(12)\n\nfailed\n\n". Text without ')' only gains
    // the trailing blank line.
    size_t paren = box.find(')');
    if (paren != std::string::npos) {
        size_t rest = paren + 1;
        if (rest < box.size() && box[rest] == ' ') box.erase(rest, 1);
        box.insert(rest, "\n\n");
    }
    return box + "\n\n";
}

void zMessage::Message(int level, const char* text, int toHook, const char* file, int line) {
    std::string_view body = text ? text : "";
    // Level-0 text passes only when its second character is ':'. Shorter text and any other
    // level-0 text are dropped without output.
    if (level == kMsgPlain && !(body.size() >= 2 && body[1] == ':')) return;

    std::string composed = (level >= 0 && level <= 4) ? kLevelPrefix[level] : "";
    composed += ' ';
    composed += body;
    if (file) {
        composed += " .... <";
        composed += text::FileNamePart(file);
        composed += ",#" + std::to_string(line) + ">";
    }
    composed += '\n';

    host::ui_output(ForOutputWindow(composed).c_str());
    // The log receives the unconverted line, keeping tabs and '%'.
    if (functionLog) host::qfputs(composed.c_str(), functionLog);
    if (hook && (level >= kMsgWarn || toHook == 1)) hook(composed.c_str());
    // With the default boxLevel of 4, only fatal messages open a box. The box shows the bare text,
    // without prefix or position.
    if (level >= boxLevel) host::ui_warning_box(BoxText(body).c_str());
    if (level == kMsgFatal) {
        // Stored before the handler runs, so ThrowFatal throws this message's text.
        lastFatal_ = std::string(body);
        if (fatalHandler) fatalHandler();
    }
}
