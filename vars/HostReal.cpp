#include "vars/HostReal.h"

#include "host/out_real.h"

std::string HostRealText(uint32_t low, uint32_t high) {
    uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(low >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(high >> (8 * i));
    }
    char buffer[128];
    if (!host::out_real(bytes, 8, buffer, sizeof buffer)) return {};
    const char* start = buffer;
    while (*start == ' ') ++start;
    std::string text = start;
    // A whole number keeps a decimal point, so that it stays a floating
    // constant ("2.0", not the integer "2").
    if (!text.empty() && text.find_first_not_of("-+0123456789") == std::string::npos) text += ".0";
    return text;
}
