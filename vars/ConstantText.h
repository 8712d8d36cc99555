// The text of a numeric constant inside a variable expression.
#pragma once

#include <cstdint>
#include <string>

// 0 to 9 in decimal; a negative value in signed decimal unless the operator
// before it is a bitwise and, or, or bit test (where the bit pattern is what
// matters); every other value in hexadecimal with "0x" and 2, 4 or 8 digits.
std::string ConstantText(int32_t value, int previousOperator);
