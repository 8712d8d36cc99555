/*
 * Maps each operator code to its printed text, its precedence and its C++ operator code through
 * one table indexed by code, and gives the logical inverse of a comparison. Codes outside the
 * table answer empty text, precedence 0 and kCppNone instead of reading past it. Precedence 0
 * marks operators that are never compared when deciding parentheses.
 */
#include "vars/VarOperator.h"

#include "vars/CppOperatorCode.h"

namespace {

// One table row: the text as printed, with any surrounding spaces; the precedence NeedsParentheses
// compares; and the matching C++ operator code.
struct OperatorEntry {
    const char* text;
    int precedence;
    int cppCode;
};

// Indexed by operator code. Unary minus has no binding strength of its own:
// it is only ever a prefix, and prefixes are never compared.
constexpr OperatorEntry kOperators[kVarOperatorCount] = {
    {"NULL", 0, kCppNone},          // 0
    {" + ", 10, kCppAdd},           // 1
    {" - ", 10, kCppSub},           // 2
    {" * ", 11, kCppMul},           // 3
    {" / ", 11, kCppDiv},           // 4
    {" % ", 11, kCppMod},           // 5
    {" & ", 6, kCppAnd},            // 6
    {" | ", 4, kCppOr},             // 7
    {" ^ ", 5, kCppXor},            // 8
    {"++", 0, kCppIncrement},       // 9
    {"--", 0, kCppDecrement},       // 10
    {"~", 0, kCppNot},              // 11
    {" << ", 9, kCppShl},           // 12
    {" >> ", 9, kCppShr},           // 13
    {" & ", 0, kCppNone},           // 14 bit test
    {"[", 0, kCppNone},             // 15
    {"]", 0, kCppNone},             // 16
    {"->", 0, kCppArrow},           // 17
    {".", 0, kCppDot},              // 18
    {" > ", 8, kCppGreater},        // 19
    {" >= ", 8, kCppGreaterEqual},  // 20
    {" == ", 7, kCppEqual},         // 21
    {" != ", 7, kCppNotEqual},      // 22
    {" < ", 8, kCppLess},           // 23
    {" <= ", 8, kCppLessEqual},     // 24
    {" ? ", 12, kCppQuestion},      // 25
    {" : ", 0, kCppColon},          // 26
    {"-", 0, kCppNone},             // 27 unary minus
};

// The bounds check every lookup below relies on: a negative code or one at kVarOperatorCount or
// above gives null.
const OperatorEntry* Entry(int op) { return op >= 0 && op < kVarOperatorCount ? &kOperators[op] : nullptr; }

}  // namespace

const char* VarOperatorText(int op) {
    const OperatorEntry* entry = Entry(op);
    return entry ? entry->text : "";
}

int VarOperatorPrecedence(int op) {
    const OperatorEntry* entry = Entry(op);
    return entry ? entry->precedence : 0;
}

int VarOperatorCppCode(int op) {
    const OperatorEntry* entry = Entry(op);
    return entry ? entry->cppCode : kCppNone;
}

// Negates rather than mirrors a comparison: a > b becomes a <= b, not a < b. Any other code comes
// back unchanged.
int InverseComparison(int op) {
    switch (op) {
        case kOpGreater: return kOpLessEqual;
        case kOpGreaterEqual: return kOpLess;
        case kOpEqual: return kOpNotEqual;
        case kOpNotEqual: return kOpEqual;
        case kOpLess: return kOpGreaterEqual;
        case kOpLessEqual: return kOpGreater;
        default: return op;
    }
}
