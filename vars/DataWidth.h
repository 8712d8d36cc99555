// Operand width codes of the host (the `dataType` of a variable element):
// their names for messages, their sizes, and the type a datum of that width
// gets when nothing better is known.
#pragma once

#include <cstdint>

class vSymType;

enum DataWidth : uint8_t {
    kWidthByte = 0,
    kWidthWord = 1,
    kWidthDword = 2,
    kWidthFloat = 3,
    kWidthDouble = 4,
    kWidthTbyte = 5,
    kWidthPackReal = 6,
    kWidthQword = 7,
    kWidthByte16 = 8,
};

// "byte", "word", ... "byte16" for codes 0 to 8; an empty text for any other
// code (the host never gives one).
const char* DataWidthName(int code);

// Bytes of a datum of that width: 1, 2, 4, 4, 8 for codes 0 to 4. Any other
// code logs "Var: Unhandled data size - " + its name and answers 0.
uint32_t DataWidthSize(int code);

// The registry's type named "char", "word", "int", "float" or "double" for
// codes 0 to 4 (null when the registry has none of that name). Any other code
// logs "Var: Can't create default type for size - " + its name and answers null.
vSymType* DefaultTypeForWidth(int code);
