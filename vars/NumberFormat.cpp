#include "vars/NumberFormat.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace {

// The three families of formats, each at the widths 2, 4 and 8.
enum Family { kPrefixed, kBare, kAssembler };
constexpr const char* kFormats[3][3] = {
    {"0x%02X", "0x%04X", "0x%08X"},
    {"%02X", "%04X", "%08X"},
    {"0%02Xh", "0%04Xh", "0%08Xh"},
};

// Index of the width: 0 for 2 digits, 1 for 4, 2 for 8.
int AutomaticWidth(uint32_t value) { return value <= 0xFF ? 0 : value <= 0xFFFF ? 1 : 2; }

constexpr uint32_t kWidthMask[3] = {0xFF, 0xFFFF, 0xFFFFFFFF};

}  // namespace

std::string FormatNumber(uint32_t value, int style) {
    if (style < kNumHexAuto || style > kNumAsm) style = kNumHex4;
    char buffer[100];
    if (style == kNumDigits) {
        std::snprintf(buffer, sizeof buffer, "%X", value);
        return buffer;
    }
    if (style == kNumAsm && value < 10) {
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
        return buffer;
    }
    Family family = style == kNumAsm ? kAssembler : style <= kNumHex8 ? kPrefixed : kBare;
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
    std::snprintf(buffer, sizeof buffer, kFormats[family][width], value & kWidthMask[width]);
    // "0FFh" keeps its zero so that it reads as a number; "01234h" needs none.
    if (family == kAssembler && buffer[1] >= '0' && buffer[1] <= '9') return buffer + 1;
    return buffer;
}

std::string FormatDecimal(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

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
