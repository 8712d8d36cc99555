// Codes of the operator phrases (`vCppOperator`): operators, keywords and
// markers of a rendered line. This numbering is separate from the operator
// codes inside a variable expression (vars/VarOperator.h), which map onto it
// when an expression is split into phrases.
#pragma once

enum CppOperatorCode : int {
    kCppNone = -1,  // an expression operator with no phrase of its own
    kCppAssign = 0,           // " = "
    kCppAdd = 1,              // " + "
    kCppSub = 2,              // " - "
    kCppMul = 3,              // " * "
    kCppDiv = 4,              // " / "
    kCppMod = 5,              // " % "
    kCppAnd = 6,              // " & "
    kCppOr = 7,               // " | "
    kCppXor = 8,              // " ^ "
    kCppShl = 9,              // " << "
    kCppShr = 10,             // " >> "
    kCppNot = 11,             // "~"
    kCppIncrement = 12,       // "++"
    kCppDecrement = 13,       // "--"
    kCppAddAssign = 14,       // " += "
    kCppSubAssign = 15,       // " -= "
    kCppMulAssign = 16,       // " *= "
    kCppDivAssign = 17,       // " /= "
    kCppModAssign = 18,       // " %= "
    kCppAndAssign = 19,       // " &= "
    kCppOrAssign = 20,        // " |= "
    kCppXorAssign = 21,       // " ^= "
    kCppShlAssign = 22,       // " <<= "
    kCppShrAssign = 23,       // " >>= "
    kCppLogicalAnd = 24,      // " && "
    kCppLogicalOr = 25,       // " || "
    kCppEqual = 26,           // " == "
    kCppNotEqual = 27,        // " != "
    kCppLogicalNot = 28,      // "!"
    kCppTruth = 29,           // "": stands before a plain truth value
    kCppGreater = 30,         // " > "
    kCppGreaterEqual = 31,    // " >= "
    kCppLess = 32,            // " < "
    kCppLessEqual = 33,       // " <= "
    kCppDot = 34,             // "."
    kCppArrow = 35,           // "->"
    kCppQuestion = 36,        // " ? "
    kCppColon = 37,           // " : "
    kCppAddressOf = 38,       // "&"
    kCppDereference = 39,     // "*"
    kCppIf = 40,              // "if"
    kCppElse = 41,            // "else"
    kCppSwitch = 42,          // "switch"
    kCppCase = 43,            // "case "
    kCppDefault = 44,         // "default:"
    kCppBreak = 45,           // "break"
    kCppWhile = 46,           // "while"
    kCppDo = 47,              // "do"
    kCppFor = 48,             // "for"
    kCppContinue = 49,        // "continue"
    kCppGoto = 50,            // "goto "
    kCppReturn = 51,          // "return"
    kCppTryBegin = 52,        // "_TRY_BEGIN"
    kCppCatchAll = 53,        // "_CATCH_ALL"
    kCppCatchEnd = 54,        // "_CATCH_END"
    kCppAsm = 55,             // "_asm"
    kCppBodyIf = 56,          // "bodyif"
};

// Number of operator phrase codes (0..56).
constexpr int kCppOperatorCodeCount = 57;
