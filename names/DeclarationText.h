// Scanning of C++ declaration text as the undecorator prints it: names that
// may hold template arguments in angle brackets and quoted compiler names
// (`vftable', `scalar deleting destructor'), argument lists in parentheses.
// Every function takes positions that may lie outside the text and never
// reads beyond it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace names {

// The name that ends at `end`: scanning backwards it stops after a blank (or a
// '*', '&' or '(' of a declarator), jumps from an apostrophe to the first
// backquote of the text and over template brackets. Empty for `end` < 0.
std::string NameBefore(std::string_view text, int end);

// The position just after the last `separator` before `end` that lies outside
// quoted names and template brackets, or 0.
int LastSeparator(std::string_view text, int end, char separator);

// The position of the '(' that opens the argument list of a function
// declaration: the first '(' after the function's name (after "operator()"
// for the call operator), which a returned function or array pointer puts
// inside a declarator group; the first '(' when none follows a name; -1
// without any.
int ArgumentListOpen(std::string_view declaration);

// The ')' matching the '(' at `open`, or -1.
int MatchingClose(std::string_view text, int open);

// The calling-convention keyword written right before the name whose
// argument list opens at `open` ("__cdecl" in "void (__cdecl * __cdecl
// f(int))(void)"): its position, with its code in `code`; -1 for both when
// there is none.
int OwnConventionPosition(std::string_view declaration, int open, int* code);

// The '(' matching the ')' at `close`, or -1.
int MatchingOpen(std::string_view text, int close);

// Pieces of `text` cut at the commas outside parentheses and template
// brackets; the blanks after each comma are skipped.
std::vector<std::string> SplitArguments(std::string_view text);

std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

// Removes every occurrence of `word` that is not part of a longer identifier;
// answers whether one was found.
bool RemoveWord(std::string& text, std::string_view word);

// Replaces whole-word occurrences of `from` by `to`.
void ReplaceWord(std::string& text, std::string_view from, std::string_view to);

// Removes everything up to and including the first whole-word `word`.
void DropThroughWord(std::string& text, std::string_view word);

// The calling-convention keyword in `text`, looked for in the order
// "__thiscall", "__fastcall", "__cdecl", "__stdcall": its CodeView code (11,
// 4, 0, 7) and position, or -1 for both.
int FindCallingConvention(std::string_view text, int* position = nullptr);

// Removes every occurrence of `what`.
void RemoveAll(std::string& text, std::string_view what);

}  // namespace names
