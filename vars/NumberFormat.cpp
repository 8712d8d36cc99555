#include "vars/NumberFormat.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "support/text.h"

namespace {

// Index of the automatic width: 0 for 2 digits, 1 for 4, 2 for 8.
int AutomaticWidth(uint32_t value) { return value <= 0xFF ? 0 : value <= 0xFFFF ? 1 : 2; }

constexpr uint32_t kWidthMask[3] = {0xFF, 0xFFFF, 0xFFFFFFFF};
constexpr int kWidthDigits[3] = {2, 4, 8};

}  // namespace

// Digits are appended directly rather than through printf: constants and
// instruction texts are formatted for every instruction of every function.
std::string FormatNumber(uint32_t value, int style) {
    if (style < kNumHexAuto || style > kNumAsm) style = kNumHex4;
    std::string text;
    if (style == kNumDigits) {
        text::AppendHex(text, value, 1);
        return text;
    }
    if (style == kNumAsm && value < 10) {
        text::AppendDecimal(text, value);
        return text;
    }
    int width = 0;
    switch (style) {
        case kNumHex2:
        case kNumBare2: width = 0; break;
        case kNumHex4:
        case kNumBare4: width = 1; break;
        case kNumHex8:
        case kNumBare8: width = 2; break;
        default: width = AutomaticWidth(value); break;
    }
    if (style <= kNumHex8) text = "0x";
    text::AppendHex(text, value & kWidthMask[width], kWidthDigits[width]);
    if (style != kNumAsm) return text;
    // "0FFh" keeps its zero so that it reads as a number; "01234h" needs none.
    if (text[0] < '0' || text[0] > '9') text.insert(text.begin(), '0');
    text += 'h';
    return text;
}

std::string FormatDecimal(int32_t value) { return std::to_string(value); }

std::string FormatFloat(float value, int precision) {
    if (precision < 1) precision = 1;
    if (precision > 9) precision = 9;
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    std::string text = buffer;
    // A whole number keeps a point so that it reads as a floating constant; an
    // exponent form ("1e+20") is one already and must not get ".0" appended.
    if (text[0] != '0' && text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string FormatFloatBits(uint32_t bits, int precision) { return FormatFloat(std::bit_cast<float>(bits), precision); }
