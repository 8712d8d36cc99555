// The number formatter's ten styles, the constant rule, and the two floating
// printers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vars/ConstantText.h"
#include "vars/HostReal.h"
#include "vars/NumberFormat.h"
#include "vars/VarOperator.h"

namespace {

TEST(NumberFormat, EveryStyle) {
    struct Case {
        uint32_t value;
        int style;
        const char* text;
    };
    // Style 0 picks its width by magnitude: 0xFF fits two digits, 256 exceeds 0xFF and takes four
    // ("0x0100"), and 0x10000 exceeds 0xFFFF and takes eight.
    const Case cases[] = {
        // 0: "0x" and 2, 4 or 8 digits by the number of digits.
        {0, 0, "0x00"},
        {10, 0, "0x0A"},
        {255, 0, "0xFF"},
        {256, 0, "0x0100"},
        {0xFFFF, 0, "0xFFFF"},
        {0x10000, 0, "0x00010000"},
        {0x12345, 0, "0x00012345"},
        {0xFFFFFFFF, 0, "0xFFFFFFFF"},
        // 1, 2: fixed widths mask the value.
        {5, 1, "0x05"},
        {0x1234, 1, "0x34"},
        {7, 2, "0x0007"},
        {0x12345, 2, "0x2345"},
        // 3: addresses in messages.
        {0x401000, 3, "0x00401000"},
        {0, 3, "0x00000000"},
        // 4: the digits alone.
        {0x1C, 4, "1C"},
        {0, 4, "0"},
        {0xFFFFFFFF, 4, "FFFFFFFF"},
        // 5 to 8: without prefix.
        {10, 5, "0A"},
        {0x123, 5, "0123"},
        {0x12345, 5, "00012345"},
        {0x1FF, 6, "FF"},
        {0xABCDE, 7, "BCDE"},
        {1, 8, "00000001"},
        // 9: assembler style; the leading zero stays only before a letter.
        {0, 9, "0"},
        {9, 9, "9"},
        {10, 9, "0Ah"},
        {16, 9, "10h"},
        {0x99, 9, "99h"},
        {0xA0, 9, "0A0h"},
        {255, 9, "0FFh"},
        {0x1234, 9, "1234h"},
        {0x12345, 9, "00012345h"},
        {0xFFFFFFFF, 9, "0FFFFFFFFh"},
        // Any other style is style 2.
        {0x10, 10, "0x0010"},
        {0x12345, -1, "0x2345"},
    };
    // The failure message shows the value in hex, then switches back to decimal for the style.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.style), c.text) << "value 0x" << std::hex << c.value << " style " << std::dec
                                                          << c.style;
}

// Every style against its printf definition, over values at each width's
// edges (the formatter writes its digits without printf).
TEST(NumberFormat, StylesMatchTheirPrintfDefinitions) {
    // Builds the reference text with snprintf; 32 bytes hold the longest form, "0x" plus eight
    // digits.
    auto printed = [](const char* format, uint32_t value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    const uint32_t values[] = {0,      5,       9,       0xA,      0xF,        0x10,       0x9F,      0xA0,
                               0xFF,   0x100,   0x9FFF,  0xA000,   0xFFFF,     0x10000,    0x9ABCDEF, 0xA0000000,
                               0x1234, 0xFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t v : values) {
        // The magnitude rule shared by styles 0, 5 and 9.
        const char* width = v <= 0xFF ? "%02X" : v <= 0xFFFF ? "%04X" : "%08X";
        std::string automatic = printed(width, v);
        // Assembler style: below 10 the plain decimal digits; otherwise the automatic-width digits
        // plus "h", with a "0" added only when the first digit is a letter, e.g. 0xA0000000 gives
        // "0A0000000h" but 0x9ABCDEF gives "09ABCDEFh".
        std::string assembler = v < 10 ? std::to_string(v) : "0" + automatic + "h";
        if (v >= 10 && automatic[0] >= '0' && automatic[0] <= '9') assembler = automatic + "h";
        // Indexed by style, 0 through 9, in the order the formatter numbers them.
        const std::string expected[] = {
            "0x" + automatic,        printed("0x%02X", v & 0xFF), printed("0x%04X", v & 0xFFFF), printed("0x%08X", v),
            printed("%X", v),        automatic,                   printed("%02X", v & 0xFF),     printed("%04X", v & 0xFFFF),
            printed("%08X", v),      assembler};
        for (int style = 0; style <= 9; ++style)
            EXPECT_EQ(FormatNumber(v, style), expected[style]) << "value " << v << " style " << style;
        // Style 12 lies outside 0 to 9 and must match style 2.
        EXPECT_EQ(FormatNumber(v, 12), expected[2]);
        // The decimal form reads the same bits as signed, so 0xFFFFFFFF must print as "-1".
        EXPECT_EQ(FormatDecimal(int32_t(v)), std::to_string(int32_t(v)));
    }
}

TEST(NumberFormat, DecimalIsSigned) {
    EXPECT_EQ(FormatDecimal(0), "0");
    EXPECT_EQ(FormatDecimal(1234), "1234");
    EXPECT_EQ(FormatDecimal(-1), "-1");
    // The most negative value must print in full, with no overflow from negating it.
    EXPECT_EQ(FormatDecimal(INT32_MIN), "-2147483648");
}

TEST(ConstantText, DecimalBelowTenHexadecimalAboveAndNegativesByContext) {
    struct Case {
        int32_t value;
        int previousOperator;
        const char* text;
    };
    // Below 10 decimal, from 10 up the style 0 widths; negatives stay decimal except after And, Or
    // and BitTest, where the 32-bit pattern prints, e.g. -16 after Or gives "0xFFFFFFF0"; after
    // Xor -1 stays "-1".
    const Case cases[] = {
        {0, kOpNone, "0"},
        {9, kOpAdd, "9"},
        {10, kOpAdd, "0x0A"},
        {256, kOpNone, "0x0100"},
        {0x12345, kOpMul, "0x00012345"},
        {-1, kOpAdd, "-1"},
        {-1, kOpNone, "-1"},
        {INT32_MIN, kOpSub, "-2147483648"},
        // After a bitwise operator the bit pattern is what counts.
        {-1, kOpAnd, "0xFFFFFFFF"},
        {-16, kOpOr, "0xFFFFFFF0"},
        {-5, kOpBitTest, "0xFFFFFFFB"},
        {-1, kOpXor, "-1"},
        {7, kOpAnd, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstantText(c.value, c.previousOperator), c.text)
            << "value " << c.value << " after operator " << c.previousOperator;
}

TEST(FloatFormat, PrecisionIsClampedAndWholeNumbersKeepAPoint) {
    struct Case {
        float value;
        int precision;
        const char* text;
    };
    // Precision 20 prints the same as 9, and -3 acts as 1; e.g. 3.75 at precision 2 rounds to
    // "3.8". A whole result gains ".0" unless it already has an exponent, and zero prints as "0".
    const Case cases[] = {
        {1.5f, 20, "1.5"},
        {2.0f, 20, "2.0"},
        {0.0f, 20, "0"},
        {-2.0f, 9, "-2.0"},
        {0.1f, 9, "0.100000001"},
        {0.1f, 3, "0.1"},
        {123456789.0f, 9, "123456792.0"},
        {3.75f, 2, "3.8"},
        {1.25f, -3, "1.0"},  // precision 1
        {1e20f, 9, "1.00000002e+20"},
        {1e20f, 1, "1e+20"},  // already a floating constant: no ".0"
        {-3e-10f, 1, "-3e-10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.value, c.precision), c.text) << c.value << " at precision " << c.precision;
    // Takes the float's raw 32-bit pattern and prints it as FormatFloat would at the same
    // precision.
    EXPECT_EQ(FormatFloatBits(0x3FC00000, 9), "1.5");
    EXPECT_EQ(FormatFloatBits(0xC0490FDB, 9), "-3.14159274");
}

// Whole results gain ".0", zero included, and the sign of negative zero is kept; results with an
// exponent, and infinity, get no point.
TEST(HostReal, DoubleFromTwoHalves) {
    struct Case {
        uint64_t bits;
        const char* text;
    };
    const Case cases[] = {
        {0x3FF8000000000000, "1.5"},
        {0x400921FB54442D18, "3.141592653589793"},
        {0xBFB999999999999A, "-0.1"},
        {0x0000000000000000, "0.0"},
        {0x8000000000000000, "-0.0"},
        {0x4000000000000000, "2.0"},  // whole numbers stay floating constants
        {0xC008000000000000, "-3.0"},
        {0x4415AF1D78B58C40, "1e+20"},  // an exponent is floating already
        {0x7FF0000000000000, "inf"},
    };
    // The low 32 bits go first and the high 32 bits second.
    for (const Case& c : cases)
        EXPECT_EQ(HostRealText(static_cast<uint32_t>(c.bits), static_cast<uint32_t>(c.bits >> 32)), c.text)
            << std::hex << c.bits;
}

}  // namespace
