/*
 * Picks decimal or hexadecimal text for a constant in an expression.
 */
#include "vars/ConstantText.h"

#include "vars/NumberFormat.h"
#include "vars/VarOperator.h"

std::string ConstantText(int32_t value, int previousOperator) {
    if (value >= 0 && value <= 9) return FormatDecimal(value);
    bool bitwise = previousOperator == kOpAnd || previousOperator == kOpOr || previousOperator == kOpBitTest;
    if (value < 0 && !bitwise) return FormatDecimal(value);
    // After a bitwise operator, -1 becomes 0xFFFFFFFF and 10 becomes 0x0A.
    return FormatNumber(static_cast<uint32_t>(value), kNumHexAuto);
}
