// Text helpers shared by all subsystems. Texts are strings of single-byte
// characters; paths, names and messages are plain ASCII.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// The same, cut to at most `bufferSize - 1` characters, as formatting into a
// fixed buffer of that size would give.
std::string FormatBounded(size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends `value` as printf's "%0*X" would (upper-case hexadecimal digits,
// zero-padded to `width`), and as "%d" / "%lld" would, without formatting
// through a format string.
void AppendHex(std::string& out, uint32_t value, int width);
void AppendDecimal(std::string& out, int64_t value);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// A character of a C++ identifier as the analysed program's names use them
// (letters, digits, '_' and '$').
inline bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Case-insensitive (ASCII) comparison answering <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Part after the last '/' or '\\' (either separator, as recorded paths may use both).
std::string_view FileNamePart(std::string_view path);

}  // namespace text
