/*
 * Scans undecorated C++ declaration text using only index arithmetic and keeps no state between
 * calls. Backward scans (NameBefore, LastSeparator) take a '>' as the end of template arguments
 * and jump to its matching '<'. They take an apostrophe as the end of a quoted name and jump to
 * the first backquote. Forward scans (ArgumentListOpen, SplitArguments) count angle and
 * parenthesis depth. ArgumentListOpen's result feeds MatchingClose and OwnConventionPosition, and
 * the whole-word search FindWord backs RemoveWord, ReplaceWord and DropThroughWord.
 */
#include "names/DeclarationText.h"

#include <algorithm>
#include <utility>
#include "support/text.h"

namespace names {
namespace {

using text::IsIdentifierChar;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The angle bracket at `i` belongs to an operator's symbol ("operator<",
// "operator<<", "operator->").
bool FollowsOperatorWord(std::string_view text, size_t i) {
    // Steps back over the whole run of symbol characters, so that "operator<<" and "operator->"
    // are recognised and not only their last character; 8 is the length of "operator".
    size_t start = i;
    while (start > 0 && (text[start - 1] == '<' || text[start - 1] == '>' || text[start - 1] == '-')) --start;
    return start >= 8 && text.substr(start - 8, 8) == "operator";
}

// The position of the '<' matching the '>' at `close`, or -1.
int MatchingAngle(std::string_view text, int close) {
    int depth = 0;
    // The first '<' that brings the depth back to zero matches: in "A<B<int>>", starting from
    // index 8, the result is 1.
    for (int i = close; i >= 0; --i) {
        if (text[i] == '>') ++depth;
        else if (text[i] == '<' && --depth == 0) return i;
    }
    return -1;
}

// Where a backwards scan goes on after the apostrophe at `i`: before the first
// backquote of the text when that lies before `i`, else just before `i`.
int BeforeQuotedName(std::string_view text, int i) {
    size_t open = text.find('`');
    // Jumping to the first backquote skips the blanks inside a quoted name such as `scalar
    // deleting destructor', which would otherwise stop the scan.
    return open != std::string_view::npos && static_cast<int>(open) < i ? static_cast<int>(open) - 1 : i - 1;
}

int Clamp(std::string_view text, int end) { return std::min(end, static_cast<int>(text.size())); }

bool WordAt(std::string_view text, size_t pos, std::string_view word) {
    if (text.compare(pos, word.size(), word) != 0) return false;
    // A match inside a longer identifier is refused on either side.
    if (pos > 0 && IsIdentifierChar(text[pos - 1])) return false;
    size_t after = pos + word.size();
    return after >= text.size() || !IsIdentifierChar(text[after]);
}

size_t FindWord(std::string_view text, std::string_view word, size_t from = 0) {
    // Each failed match is retried one position further, so an embedded occurrence does not hide a
    // later whole word.
    for (size_t pos = text.find(word, from); pos != std::string_view::npos; pos = text.find(word, pos + 1))
        if (WordAt(text, pos, word)) return pos;
    return std::string_view::npos;
}

}  // namespace

std::string NameBefore(std::string_view text, int end) {
    // A negative end, even after clamping, gives an empty name.
    end = Clamp(text, end);
    if (end < 0) return {};
    int i = end - 1;
    while (i >= 0) {
        char c = text[i];
        if (IsBlank(c) || c == '*' || c == '&' || c == '(') break;
        // For "void __cdecl std::vector<int>::push_back(int)" ending at the '(', the scan crosses
        // "<int>" in one jump and stops at the blank, giving "std::vector<int>::push_back"; an
        // unmatched '>' makes i equal -2, which ends the loop.
        if (c == '\'') i = BeforeQuotedName(text, i);
        else if (c == '>') i = MatchingAngle(text, i) - 1;
        else --i;
    }
    // i may reach -2, hence the clamp.
    int start = std::max(i + 1, 0);
    return std::string(text.substr(start, end - start));
}

int LastSeparator(std::string_view text, int end, char separator) {
    int i = Clamp(text, end) - 1;
    while (i >= 0) {
        char c = text[i];
        // Gives the position after the separator: in "A<B::C>::f" with ':' the result is 9, the
        // start of "f", and the colons inside the brackets are skipped.
        if (c == separator) return i + 1;
        if (c == '\'') i = BeforeQuotedName(text, i);
        else if (c == '>') i = MatchingAngle(text, i) - 1;
        else --i;
    }
    return 0;
}

namespace {

bool IsConventionWord(std::string_view word) {
    return word == "__cdecl" || word == "__stdcall" || word == "__fastcall" || word == "__thiscall";
}

// The '(' at `open` follows a function's name: an identifier that is not a
// calling convention, the '>' of template arguments, the apostrophe of a
// quoted name, or an operator's symbol.
bool FollowsFunctionName(std::string_view text, size_t open) {
    if (open == 0) return false;
    char before = text[open - 1];
    if (IsIdentifierChar(before)) {
        size_t start = open;
        while (start > 0 && IsIdentifierChar(text[start - 1])) --start;
        // A calling convention directly before '(' does not name a function.
        return !IsConventionWord(text.substr(start, open - start));
    }
    if (before == '>' || before == '\'') return true;  // template arguments, a quoted compiler name
    // Otherwise the '(' counts only when everything between the last "operator" and it is made of
    // symbol characters, as in "operator+=" or "operator[]".
    size_t op = text.rfind("operator", open);
    if (op == std::string_view::npos) return false;
    std::string_view symbol = text.substr(op + 8, open - op - 8);
    return !symbol.empty() && symbol.find_first_not_of("<>=!+-*/%^&|~,[] ") == std::string_view::npos;
}

}  // namespace

int ArgumentListOpen(std::string_view declaration) {
    size_t from = 0;
    size_t op = declaration.find("operator()");
    // The call operator's own "()" (10 characters with the word) is skipped, so it is not taken
    // for the argument list.
    if (op != std::string_view::npos) from = op + 10;
    size_t first = declaration.find('(', from);
    if (first == std::string_view::npos) return -1;
    // A function returning a pointer to a function or to an array is written
    // around its name: "void (__cdecl * __cdecl set_terminate(void (__cdecl *)(void)))(void)".
    int angles = 0;
    for (size_t i = from; i < declaration.size(); ++i) {
        char c = declaration[i];
        // A '(' inside template arguments is never the list; operator symbols do not change the
        // depth. In the set_terminate example the group's '(' follows a blank and is passed over,
        // and the '(' after "set_terminate" is returned.
        if (c == '<' && !FollowsOperatorWord(declaration, i)) ++angles;
        else if (c == '>' && angles > 0 && !FollowsOperatorWord(declaration, i)) --angles;
        else if (c == '(' && angles == 0 && FollowsFunctionName(declaration, i)) return static_cast<int>(i);
    }
    // Falls back to the first '(' when none follows a name.
    return static_cast<int>(first);
}

int MatchingClose(std::string_view text, int open) {
    // An open outside the text gives -1 at once.
    if (open < 0 || open >= static_cast<int>(text.size())) return -1;
    int depth = 0;
    for (size_t i = static_cast<size_t>(open); i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) return static_cast<int>(i);
    }
    return -1;
}

int OwnConventionPosition(std::string_view declaration, int open, int* code) {
    *code = -1;
    if (open < 0) return -1;
    // Steps over the name, its scope and its template arguments, then over trailing blanks,
    // leaving the identifier right before the name.
    size_t nameStart = static_cast<size_t>(open) - NameBefore(declaration, open).size();
    std::string before = TrimRight(declaration.substr(0, nameStart));
    size_t start = before.size();
    while (start > 0 && IsIdentifierChar(before[start - 1])) --start;
    int found = FindCallingConvention(std::string_view(before).substr(start));
    // FindCallingConvention accepts the keyword anywhere inside that word, and a word shorter than
    // "__cdecl" (7 characters, the shortest keyword) is refused. For "void (__cdecl * __cdecl
    // f(int))(void)" the second "__cdecl" is found, with code 0.
    if (found < 0 || before.size() - start < 7) return -1;
    *code = found;
    return static_cast<int>(start);
}

int MatchingOpen(std::string_view text, int close) {
    if (close < 0 || close >= static_cast<int>(text.size())) return -1;
    int depth = 0;
    for (int i = close; i >= 0; --i) {
        if (text[i] == ')') ++depth;
        else if (text[i] == '(' && --depth == 0) return i;
    }
    return -1;
}

std::vector<std::string> SplitArguments(std::string_view text) {
    std::vector<std::string> pieces;
    int parens = 0, angles = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Depths never drop below zero, so a stray ')' or '>' does not hide the commas after it;
        // "int, std::pair<int,int>, void (__cdecl*)(int, int)" gives three pieces.
        if (c == '(') ++parens;
        else if (c == ')') parens = std::max(parens - 1, 0);
        else if (c == '<') ++angles;
        else if (c == '>') angles = std::max(angles - 1, 0);
        else if (c == ',' && parens == 0 && angles == 0) {
            // Trailing blanks stay on the piece for callers to trim.
            pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
            while (start < text.size() && IsBlank(text[start])) ++start;
        }
    }
    // The last piece is always added, so an empty text gives one empty piece.
    pieces.emplace_back(text.substr(std::min(start, text.size())));
    return pieces;
}

std::string Trim(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    return TrimRight(text.substr(first));
}

std::string TrimRight(std::string_view text) {
    size_t last = text.size();
    while (last > 0 && IsBlank(text[last - 1])) --last;
    return std::string(text.substr(0, last));
}

bool RemoveWord(std::string& text, std::string_view word) {
    bool found = false;
    // After an erase the search resumes at the same position, where the following text now lies;
    // the blanks around the removed word stay.
    for (size_t pos = FindWord(text, word); pos != std::string::npos; pos = FindWord(text, word, pos)) {
        text.erase(pos, word.size());
        found = true;
    }
    return found;
}

void ReplaceWord(std::string& text, std::string_view from, std::string_view to) {
    // The next search starts after the replacement, so a `to` containing `from` is not replaced
    // again.
    for (size_t pos = FindWord(text, from); pos != std::string::npos; pos = FindWord(text, from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

void DropThroughWord(std::string& text, std::string_view word) {
    size_t pos = FindWord(text, word);
    // The text after the word keeps its leading blank.
    if (pos != std::string::npos) text.erase(0, pos + word.size());
}

int FindCallingConvention(std::string_view text, int* position) {
    static constexpr std::pair<std::string_view, int> kKeywords[] = {
        {"__thiscall", 11}, {"__fastcall", 4}, {"__cdecl", 0}, {"__stdcall", 7}};
    // The first keyword in table order wins, not the earliest in the text, and its position is
    // that of the keyword's first occurrence.
    for (const auto& [keyword, code] : kKeywords) {
        size_t at = text.find(keyword);
        if (at == std::string_view::npos) continue;
        if (position) *position = static_cast<int>(at);
        return code;
    }
    if (position) *position = -1;
    return -1;
}

void RemoveAll(std::string& text, std::string_view what) {
    // An empty `what` is refused, since it would match at every position.
    if (what.empty()) return;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
}

}  // namespace names
