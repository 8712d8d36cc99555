/*
 * Decodes UTF-16 units into code points and encodes them as UTF-8. Utf16ToUtf8 walks a string and
 * hands each unit, with its successor, to the decoder. It skips the successor when a pair consumed
 * it.
 */
#include "vars/Utf16.h"

uint32_t DecodeUtf16(uint16_t unit, std::optional<uint16_t> next, bool* usedNext) {
    *usedNext = false;
    if (IsHighSurrogate(unit)) {
        if (!next || !IsLowSurrogate(*next)) return kReplacementCharacter;
        *usedNext = true;
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(*next) - 0xDC00);
    }
    // A low surrogate reaching this point was not consumed by a preceding high surrogate.
    if (IsLowSurrogate(unit)) return kReplacementCharacter;
    return unit;
}

void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint) || codePoint > 0x10FFFF)
        codePoint = kReplacementCharacter;
    auto put = [&out](uint32_t byte) { out += static_cast<char>(byte); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        std::optional<uint16_t> next;
        if (i + 1 < text.size()) next = text[i + 1];
        bool usedNext = false;
        AppendUtf8(out, DecodeUtf16(text[i], next, &usedNext));
        if (usedNext) ++i;
    }
    return out;
}
