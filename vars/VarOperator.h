// Operator codes that join the elements of a variable expression (and serve
// as its prefix and postfix operators).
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
