/*
 * Prints punctuation. An open or close bracket phrase prints a run of count brackets, so one
 * phrase stands for several nested ones.
 */
#include "cpp/Phrases.h"

// The count is added to the member's initial value only for brackets; a total of zero or below
// prints nothing.
vCppPunctuator::vCppPunctuator(int32_t code, int32_t count) : vPhrase(kPhrasePunctuator), code(code) {
    if (code == kPunctOpen || code == kPunctClose) this->count += count;
}

std::string vCppPunctuator::Text() {
    switch (code) {
        case kPunctColon:
            return ":";
        case kPunctSemicolon:
            return "; ";
        case kPunctBlank:
            return " ";
        case kPunctComma:
            return ", ";
        case kPunctOpen:
            return std::string(count > 0 ? size_t(count) : 0, '(');
        case kPunctClose:
            return std::string(count > 0 ? size_t(count) : 0, ')');
        case kPunctBraceOpen:
            return "{ ";
        case kPunctBraceClose:
            return " }";
        default:
            return std::string();
    }
}
