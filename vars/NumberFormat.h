// The shared number formatter: constants in expressions, numbers in messages
// and instruction text, names of synthetic members, and floating constants.
#pragma once

#include <cstdint>
#include <string>

// Styles of FormatNumber. "Automatic" width: 2 digits for a value of at most
// 2 hexadecimal digits, 4 for at most 4, otherwise 8. Digits are upper-case.
enum NumberStyle : int {
    kNumHexAuto = 0,  // "0x" + automatic width ("0x0A", "0x0100", "0x00012345")
    kNumHex2 = 1,     // "0x%02X" of the low byte
    kNumHex4 = 2,     // "0x%04X" of the low word
    kNumHex8 = 3,     // "0x%08X" (addresses in messages)
    kNumDigits = 4,   // "%X": the digits alone ("1C", "0")
    kNumBareAuto = 5, // automatic width without prefix
    kNumBare2 = 6,    // "%02X" of the low byte
    kNumBare4 = 7,    // "%04X" of the low word
    kNumBare8 = 8,    // "%08X"
    kNumAsm = 9,      // assembler: below 10 in decimal, else "0" + automatic width + "h",
                      // without the "0" when a decimal digit follows it ("9", "0Ah", "1234h")
};

// `value` in the given style; a style outside 0..9 behaves as kNumHex4.
std::string FormatNumber(uint32_t value, int style);

// `value` as signed decimal text.
std::string FormatDecimal(int32_t value);

// A single-precision value printed as a double with "%.<p>g", p clamped to
// 1..9; ".0" is appended when the text neither begins with "0" nor holds a
// "." ("2.0", "1.5", "0").
std::string FormatFloat(float value, int precision);
// The same for the 32-bit pattern of a single-precision value.
std::string FormatFloatBits(uint32_t bits, int precision);
