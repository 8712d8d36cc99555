// Classification of a type text into its outermost declarator level, as the
// undecorator prints types ("char const *", "int [10]", "class Shape &",
// "int (__cdecl*)(int)", "`vftable'").
#pragma once

#include <string>

namespace names {

enum DeclaratorLevelKind : int {
    kLevelVoid = 0,
    kLevelName = 1,        // a plain type name (also a name beginning with "LP")
    kLevelPointer = 2,
    kLevelFunction = 3,
    kLevelReference = 4,
    kLevelArray = 5,
    kLevelEnum = 6,
    kLevelQuoted = 7,      // another `...' name
    kLevelString = 8,      // `string'
    kLevelVftable = 10,    // `vftable'
    kLevelRttiDescriptor = 11,
    kLevelStruct = 12,
    kLevelClass = 13,
    kLevelUnion = 14,
};

struct DeclaratorLevel {
    int level = kLevelName;
    int isConst = 0;
    int isVolatile = 0;
    std::string memberClass;  // pointer levels: the class of a pointer to a member ("int Pt::*")
    int count = 0;            // array levels: the element count, 0 when not given
};

// Classifies `text` by its outermost level and leaves in it what remains
// inside that level (the pointee text, the element text, the bare name).
// `tableForBase` marks the text of a virtual-function table emitted for a
// base class ("`vftable'{for `B'}").
DeclaratorLevel ClassifyTypeText(std::string& text, bool tableForBase);

// Takes the class qualifier that ends `text` before the '*' of a pointer to a
// member ("int Pt::" leaves "int" and answers "Pt"); empty, and `text`
// unchanged, when the text does not end in "::".
std::string RemoveMemberClass(std::string& text);

// True for the levels that wrap another type text (pointer, reference, array).
inline bool IsWrappingLevel(int level) {
    return level == kLevelPointer || level == kLevelReference || level == kLevelArray;
}

}  // namespace names
