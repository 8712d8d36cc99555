// UTF-16LE text of the analysed program to UTF-8, independent of any locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr uint32_t kReplacementCharacter = 0xFFFD;

inline bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point that starts with `unit`. A high surrogate followed by a low
// one (`next`, when there is a next unit) gives the pair's code point and sets
// `*usedNext`; any other surrogate gives U+FFFD.
uint32_t DecodeUtf16(uint16_t unit, std::optional<uint16_t> next, bool* usedNext);

// Appends the UTF-8 bytes of a code point (U+FFFD for a surrogate or a value
// beyond U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);

std::string Utf16ToUtf8(std::u16string_view text);
