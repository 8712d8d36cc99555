/*
 * Implements the text helpers: printf-style formatting into std::string, hex and decimal
 * appenders, ASCII case-insensitive comparison and case mapping, substring replacement and
 * file-name splitting. Format and FormatBounded both pass their argument list to FormatV, which
 * may format twice.
 */
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace text {

std::string FormatV(const char* format, va_list args) {
    // Most texts fit a small stack buffer: one formatting pass; a longer
    // text is formatted a second time at its measured length.
    char small[512];
    va_list copy;
    // vsnprintf consumes a va_list, so the first pass uses a copy and the original stays usable
    // for the second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // An encoding error (negative length) and an empty text both give an empty string.
    if (length <= 0) return {};
    // length excludes the terminator, so a text of 511 characters fits the buffer and one of 512
    // takes the second pass.
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string result(static_cast<size_t>(length), '\0');
    // Passing size() + 1 lets vsnprintf write its terminating null onto the string's own
    // terminator position.
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    return result;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatV(format, args);
    va_end(args);
    return result;
}

std::string FormatBounded(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string result = FormatV(format, args);
    va_end(args);
    // A buffer of size zero can hold nothing.
    if (bufferSize == 0) return {};
    // For example, a bufferSize of 5 keeps 4 characters, as snprintf into 5 bytes would.
    if (result.size() > bufferSize - 1) result.resize(bufferSize - 1);
    return result;
}

void AppendHex(std::string& out, uint32_t value, int width) {
    char digits[8];
    int count = 0;
    // The do-while emits a single "0" for zero; eight slots cover every 32-bit value. For example,
    // 0xAB at width 4 gives "00AB".
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    if (width > count) out.append(static_cast<size_t>(width - count), '0');
    while (count > 0) out += digits[--count];
}

void AppendDecimal(std::string& out, int64_t value) {
    char digits[24];
    // 24 bytes cover the 20 characters of the most negative int64_t, sign included.
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    // When one string is a prefix of the other, the shorter one orders first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string ToLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    size_t pos = 0;
    while (true) {
        // An empty from matches nothing, so the text comes back unchanged instead of looping
        // without end.
        size_t hit = from.empty() ? std::string_view::npos : text.find(from, pos);
        if (hit == std::string_view::npos) break;
        result.append(text.substr(pos, hit - pos)).append(to);
        // The search resumes after the match, so replaced text is never rescanned: in "aaa", "aa"
        // is replaced once.
        pos = hit + from.size();
    }
    result.append(text.substr(pos));
    return result;
}

std::string_view FileNamePart(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace text
