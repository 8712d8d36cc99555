/*
 * Maps an operator phrase code to its printed text. Binary operators carry their surrounding
 * spaces; unary, member-access and keyword entries carry none or only a trailing one. Keywords and
 * the try/catch and asm markers share the same table.
 */
#include <iterator>

#include "cpp/Phrases.h"

namespace {

// Indexed by the operator phrase code (vars/CppOperatorCode.h).
const char* const kOperatorTexts[] = {
    " = ",    " + ",     " - ",    " * ",    " / ",    " % ",         " & ",         " | ",         " ^ ",
    " << ",   " >> ",    "~",      "++",     "--",     " += ",        " -= ",        " *= ",        " /= ",
    " %= ",   " &= ",    " |= ",   " ^= ",   " <<= ",  " >>= ",       " && ",        " || ",        " == ",
    " != ",   "!",       "",       " > ",    " >= ",   " < ",         " <= ",        ".",           "->",
    " ? ",    " : ",     "&",      "*",      "if",     "else",        "switch",      "case ",       "default:",
    "break",  "while",   "do",     "for",    "continue", "goto ",     "return",      "_TRY_BEGIN",  "_CATCH_ALL",
    "_CATCH_END", "_asm", "bodyif",
};
static_assert(std::size(kOperatorTexts) == kCppOperatorCodeCount);

}  // namespace

// A code outside the table answers an empty string rather than reading past the table's end.
const char* CppOperatorText(int code) {
    return code >= 0 && code < kCppOperatorCodeCount ? kOperatorTexts[code] : "";
}
