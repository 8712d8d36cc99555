/*
 * Reads a zero-terminated narrow or wide string from the image at an address, escapes it as a C++
 * literal, and picks the special string type its leaf takes. ReadStringLiteral strips the entity
 * type's declarators and decides wideness from the element type. It then reads the text with
 * ReadLiteralText and, only for a basic element type, looks up or creates the special type of the
 * matching kind.
 */
#include "vars/StringLiteral.h"

#include <optional>

#include "host/bytes.h"
#include "host/segment.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"
#include "vars/Utf16.h"

namespace {


// Appends one character, escaped where a C++ literal needs it. A narrow
// character is copied as the byte it is, a wide one as UTF-8.
void AppendCharacter(std::string& text, uint32_t c, bool wide) {
    switch (c) {
        case '\n': text += "\\n"; return;
        case '\r': text += "\\r"; return;
        case '\t': text += "\\t"; return;
        case '\\': text += "\\\\"; return;
        case '"': text += "\\\""; return;
        default: break;
    }
    if (wide) AppendUtf8(text, c);
    else text += static_cast<char>(c);
}

}  // namespace

bool IsWideLiteralElement(const vSymType* base) {
    if (!base) return false;
    // A special type counts as wide only when it is of the wide-string kind; any other special
    // kind reads as narrow.
    if (base->tag == kTagSpecialType) return static_cast<const vSymTypeSpecial*>(base)->specialKind == kSpecialWideString;
    return base->IsBasicKind(kBasicWChar);
}

std::string ReadLiteralText(uint32_t address, bool wide) {
    std::string text = wide ? "L\"" : "\"";
    const host::segment_t* segment = host::getseg(address);
    // Bytes left in the segment from `ea` on; the segment contains `address`,
    // so `end - ea` never wraps.
    const uint32_t end = segment ? segment->endEA : address;
    const uint32_t unit = wide ? 2 : 1;
    uint32_t ea = address;
    // The limit counts characters, not units: a surrogate pair counts once but consumes four
    // bytes.
    for (uint32_t count = 0; count < kMaxLiteralLength && end - ea >= unit; ++count) {
        uint32_t c = 0;
        if (wide) {
            uint16_t word = host::get_word(ea);
            ea += 2;
            if (word == 0) break;
            std::optional<uint16_t> next;
            // The partner word is read only when two bytes remain, so a high surrogate at the
            // segment end decodes to U+FFFD.
            if (IsHighSurrogate(word) && end - ea >= 2) next = host::get_word(ea);
            bool usedNext = false;
            c = DecodeUtf16(word, next, &usedNext);
            if (usedNext) ea += 2;
        } else {
            c = host::get_byte(ea);
            ea += 1;
            if (c == 0) break;
        }
        AppendCharacter(text, c, wide);
    }
    text += '"';
    return text;
}

vSymTypeSpecial* StringLiteralType(bool wide) {
    if (!gSymTypes) return nullptr;
    const uint32_t kind = wide ? kSpecialWideString : kSpecialNarrowString;
    if (vSymTypeSpecial* found = gSymTypes->FindSpecial(kStringLeafName, kind)) return found;
    return gSymTypes->CreateSpecial(kStringLeafName, kind);
}

StringLiteral ReadStringLiteral(vSymType* entityType, uint32_t address) {
    StringLiteral literal;
    vSymType* base = nullptr;
    if (entityType) {
        TypeDeclaratorList levels;
        base = entityType->StripDeclarators(levels);
    }
    literal.wide = IsWideLiteralElement(base);
    literal.text = ReadLiteralText(address, literal.wide);
    if (base && base->IsBasic()) literal.leafType = StringLiteralType(literal.wide);
    return literal;
}
