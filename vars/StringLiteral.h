// String literals read from the analysed image: the quoted, escaped text of
// a narrow or wide string at a data address, and the type its leaf takes.
#pragma once

#include <cstdint>
#include <string>

class vSymType;
class vSymTypeSpecial;

// The longest literal read, in characters; a string without a terminating
// zero ends there or at the end of its segment, whichever comes first. The
// bound is the longest literal the compiler accepts.
constexpr uint32_t kMaxLiteralLength = 65535;

// The name of the leaf (and of its special type) that stands for a literal.
inline constexpr const char* kStringLeafName = "`string'";

// True when a literal whose element type is `base` (its declarators already
// stripped) holds wide characters: the special string type of kind 1, or the
// basic type wchar_t.
bool IsWideLiteralElement(const vSymType* base);

// The literal at `address` between double quotes (with the prefix L for a
// wide literal), read one character at a time (bytes, or 16-bit words for a
// wide literal) until a zero character, the end of the address's segment or
// kMaxLiteralLength characters. Line feed, carriage return, tab, backslash
// and double quote are escaped; other characters are copied, wide ones as
// UTF-8. Outside every segment: "\"\"" (or "L\"\"").
std::string ReadLiteralText(uint32_t address, bool wide);

// The registry's special type "`string'" of special kind 1 for a wide
// literal and 0 for a narrow one, created when missing: each kind has its
// own, so that a narrow literal never takes the wide type. Null without a
// registry.
vSymTypeSpecial* StringLiteralType(bool wide);

struct StringLiteral {
    std::string text;  // quoted and escaped
    bool wide = false;
    // For a basic element type: the type the leaf takes, together with the
    // name kStringLeafName and addressing 2 (a pointer value). Null otherwise:
    // the leaf keeps its name and type.
    vSymType* leafType = nullptr;
};

// The literal of a data entity: `entityType` is the entity's declared type
// (a pointer or array of characters, or a special string type), `address`
// the entity's address.
StringLiteral ReadStringLiteral(vSymType* entityType, uint32_t address);

// The type to declare the owner of a string literal's leaf with, when the
// leaf (now of type `current`) meets a character-pointer expectation:
// - a pointer: a pointer to "char" when it points to void, else itself;
// - the special string type: kind 0 a pointer to "char", kind 1 a pointer
//   to "wchar_t";
// - a structure: a pointer to the structure of that name.
// Null when there is none (the owner keeps its type). Changing the owner's
// declared type is the caller's step.
vSymType* StringOwnerType(vSymType* current);
