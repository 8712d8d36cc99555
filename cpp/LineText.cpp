// The text of a line for printing. A `for` header was emitted as a marker
// line followed by one line per part; its text joins them.
#include <string>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vPhraseList.h"

namespace {

using LineIterator = std::list<StatementLine>::const_iterator;

std::string PhrasesText(const StatementLine& line) { return line.phrases ? line.phrases->Text() : std::string(); }

vCppForEntry* ForEntry(const StatementLine& line) {
    if (!line.phrases || line.phrases->Count() == 0) return nullptr;
    vPhrase* first = line.phrases->At(0);
    return first->kind == kPhraseForEntry ? static_cast<vCppForEntry*>(first) : nullptr;
}

// The texts of up to `count` lines from `line`, separated by ", ".
std::string JoinParts(LineIterator& line, LineIterator end, int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count && line != end; ++i, ++line) {
        if (i > 0) text += ", ";
        text += PhrasesText(*line);
    }
    return text;
}

}  // namespace

std::string LineText(LineIterator line, LineIterator end, LineIterator* next) {
    vCppForEntry* entry = ForEntry(*line);
    if (!entry) {
        *next = std::next(line);
        return PhrasesText(*line);
    }
    ++line;
    std::string text = "for(";
    text += JoinParts(line, end, entry->inits);
    text += entry->inits > 0 ? "; " : " ; ";
    if (entry->hasCondition && line != end) text += PhrasesText(*line++);
    else text += " ";
    text += "; ";
    text += JoinParts(line, end, entry->iterations);
    text += ")";
    *next = line;
    return text;
}
