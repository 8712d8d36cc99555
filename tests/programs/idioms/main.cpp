// The C++ side of the idioms program: the functions that the hand-written
// code calls (some of them throw) and main, which calls every idiom.
#include "idioms.h"
#include "../runtime/crt.h"

// Parses a decimal number; throws the offending character's code.
int ParseChecked(const char* text)
{
    // Throws the code of the first non-digit character as an int, so "12a" throws 97; an empty
    // string returns 0.
    int value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            throw static_cast<int>(*text);
        value = value * 10 + (*text - '0');
    }
    return value;
}

// An odd value is thrown as an int; an even one is halved, so 6 gives 3 and 7 throws 7.
int ThrowIfOdd(int value)
{
    if (value & 1)
        throw value;
    return value / 2;
}

// On a zero divisor, the dividend itself is thrown as an int.
int CheckedDivide(int a, int b)
{
    if (b == 0)
        throw a;
    return a / b;
}

Holder::Holder(int value) : value_(value)
{
    printf("holder %d\n", value_);
}

Holder::~Holder()
{
    printf("holder %d released\n", value_);
}

// Returns three times the stored value, not the value itself.
int Holder::Value() const
{
    return value_ * 3;
}

static int DoubleIt(int value)
{
    return value * 2;
}

// Starts as DoubleIt; declared extern in idioms.h so that other files of the program can call
// through it.
int (*gIdiomCallback)(int) = DoubleIt;

int main(int argc, char** argv)
{
    printf("switches %d %d %d %d %d\n", SwitchStored(argc + 1), SwitchRegister(argc + 3),
           SwitchByteIndexed(argv[0][0]), SwitchCompareChain(argc * 10), SwitchWithOutlier(argc));
    printf("exceptions %d %d %d %d\n", GuardedParse(argv[0]), TwoHandlers(argc), UnwindOnly(argc),
           EhPrologCatch(argc + 1));
    printf("booleans %d %d %d\n", IsNonZero(argc - 1), IsZero(argc - 1), SelectByCompare(argc, 2));
    printf("floats %d %d %d %d %d\n", IsGreater(argc, 1.5), CompareOrder(2.5, argc), TruncateToInt(argc * 2.75),
           ScaleAndTruncate(1.25f, argc), TruncateToInt(Average3(1.0, 2.0, argc)));
    printf("others %d %d %d\n", CallThroughPointer(argc), SumWithLocal(argc, 4), CountSpaces("a b c"));
    ReportValue(argc);
    // With argc of 1, NakedGuardedDivide divides by zero; CheckedDivide throws, and the function's
    // catch-all handler makes the result -1.
    printf("naked %d %d %d %d %d\n", NakedGuardedDivide(10, argc - 1), NakedSwitch(argc),
           NakedIsGreater(argc, 0.5), NakedIsNonZero(argc), NakedTruncate(argc * 1.5));
    return 0;
}
