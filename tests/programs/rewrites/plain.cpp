// Built without optimisation: each statement reads and writes its stack
// slots, and every branch stays where the source put it. The functions make
// no calls (clang stores the arguments of an unoptimised call into a reserved
// area, where Visual C++ pushes them) and have no frame of exactly one word
// (clang reserves it with push eax, Visual C++ with push ecx).
#include "rewrites.h"

int gBoth;
int gChecks;

int AddInto(int x, int y)
{
    x += y;
    return x;
}

int SumPointer(const int* p, int n)
{
    int sum = 0;
    int left = n;
    while (left > 0) {
        sum += *p++;
        left -= 1;
    }
    return sum;
}

void BothPositive(int a, int b)
{
    if (a > 0) {
        if (b > 0) gBoth = a + b;
    }
    gChecks += 1;
}

int Same(int a, int b)
{
    int x;
    int y = b;
    if (a == y)
        x = 1;
    else
        x = 0;
    return x;
}

int Different(int a, int b)
{
    int x;
    int y = b;
    if (a == y)
        x = 0;
    else
        x = 1;
    return x;
}

int Choose(int c, int a, int b)
{
    int x;
    int y = c;
    if (y)
        x = a;
    else
        x = b;
    return x;
}

int Pick(int a)
{
    int x = 5;
    int y;
    if (a)
        y = 2;
    else
        y = 3;
    return x + y;
}

int Scaled(int a)
{
    int result = 1;
    int twice;
    if (a > 0) {
        twice = a * 2;
        result = twice + 1;
    }
    gChecks += result;
    return result;
}

int SumInts(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += va_arg(ap, int);
    va_end(ap);
    return sum;
}
