// Operator codes that join the elements of a variable expression (and serve
// as its prefix and postfix operators), with their display texts, binding
// strengths and the operator phrases they turn into.
#pragma once

enum VarOperator : int {
    kOpNone = 0,
    kOpAdd = 1,
    kOpSub = 2,
    kOpMul = 3,
    kOpDiv = 4,
    kOpMod = 5,
    kOpAnd = 6,
    kOpOr = 7,
    kOpXor = 8,
    kOpIncrement = 9,
    kOpDecrement = 10,
    kOpNot = 11,
    kOpShl = 12,
    kOpShr = 13,
    kOpBitTest = 14,  // printed as " & " but never splits an expression
    kOpIndex = 15,
    kOpIndexClose = 16,
    kOpArrow = 17,
    kOpDot = 18,
    kOpGreater = 19,
    kOpGreaterEqual = 20,
    kOpEqual = 21,
    kOpNotEqual = 22,
    kOpLess = 23,
    kOpLessEqual = 24,
    kOpQuestion = 25,
    kOpColon = 26,
    kOpNegate = 27,
};

// Number of operator codes (0..27).
constexpr int kVarOperatorCount = 28;

// The display text: "NULL", " + ", ... "-" (empty for a code outside 0..27).
const char* VarOperatorText(int op);

// Binding strength: a larger number binds tighter; 0 means the operator never
// causes parentheses (also for unary minus and codes outside the table).
int VarOperatorPrecedence(int op);

// The operator phrase code (vars/CppOperatorCode.h) the operator becomes when
// an expression is split into phrases; kCppNone for operators that never
// split an expression.
int VarOperatorCppCode(int op);

// "[", "->" and ".": never split an expression at top level and never cause
// parentheses.
inline bool IsAccessorOperator(int op) { return op == kOpIndex || op == kOpArrow || op == kOpDot; }

// " > ", " >= ", " == ", " != ", " < ", " <= ".
inline bool IsComparisonOperator(int op) { return op >= kOpGreater && op <= kOpLessEqual; }

// The comparison that holds exactly when `op` does not (> and <=, >= and <,
// == and !=); any other code is answered unchanged.
int InverseComparison(int op);
