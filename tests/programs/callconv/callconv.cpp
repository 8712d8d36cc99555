// Calling conventions, structures passed and returned by value, and a
// structure copy that becomes rep movsd.
#include "../runtime/crt.h"

struct Point {
    int x;
    int y;
};

struct Rect {
    Point topLeft;
    Point bottomRight;
};

struct Record {
    char name[32];
    int scores[8];
    int count;
};

// AddCdecl(1, 2) gives 3; the caller removes the two arguments after the call.
int __cdecl AddCdecl(int a, int b)
{
    return a + b;
}

// The callee pops its own eight bytes of arguments; AddStdcall(1, 3) gives 1 + 6 = 7.
int __stdcall AddStdcall(int a, int b)
{
    return a + b * 2;
}

// Under the x86 __fastcall convention, a and b travel in ecx and edx and c goes on the stack;
// AddFastcall(1, 4, 5) gives 145.
int __fastcall AddFastcall(int a, int b, int c)
{
    return a * 100 + b * 10 + c;
}

// Returns first when third is positive, otherwise the low byte of second; PickFastcall('a', 98, 1)
// gives 'a'.
char __fastcall PickFastcall(char first, short second, int third)
{
    return third > 0 ? first : static_cast<char>(second);
}

// A variadic function is always __cdecl: the caller removes the arguments.
int __cdecl SumVariadic(int count, ...)
{
    va_list args;
    va_start(args, count);
    int sum = 0;
    // Each va_arg reads the next int after count, so SumVariadic(4, 1, 10, 20, 30) gives 61.
    for (int i = 0; i < count; ++i)
        sum += va_arg(args, int);
    va_end(args);
    return sum;
}

// Member functions use __thiscall: the object arrives in ecx.
class Accumulator {
public:
    Accumulator(int start);
    int Add(int value);
    int AddTwice(int value);
    int __stdcall AddStdcallMember(int value);
    int __cdecl AddCdeclMember(int value, ...);
    static int Combine(int a, int b);
    int Total() const;

private:
    int total_;
    int calls_;
};

Accumulator::Accumulator(int start) : total_(start), calls_(0)
{
}

int Accumulator::Add(int value)
{
    ++calls_;
    total_ += value;
    return total_;
}

int Accumulator::AddTwice(int value)
{
    Add(value);
    return Add(value);
}

// A __stdcall member receives this as a hidden stack argument instead of in ecx, and the callee
// pops it together with value.
int __stdcall Accumulator::AddStdcallMember(int value)
{
    return Add(value * 3);
}

// The extra variadic arguments are never read; AddCdeclMember(4, 5, 6) adds 3.
int __cdecl Accumulator::AddCdeclMember(int value, ...)
{
    return Add(value - 1);
}

int Accumulator::Combine(int a, int b)
{
    return a * b - a;
}

// With argc 1, main's calls leave total_ at 17 after five Adds, so this returns 17005.
int Accumulator::Total() const
{
    return total_ * 1000 + calls_;
}

// An 8-byte structure comes back in edx:eax.
Point MakePoint(int x, int y)
{
    Point p;
    p.x = x;
    p.y = y;
    return p;
}

Point AddPoints(Point a, Point b)
{
    return MakePoint(a.x + b.x, a.y + b.y);
}

// A 16-byte structure comes back through a hidden pointer.
Rect MakeRect(Point topLeft, Point bottomRight)
{
    Rect r;
    r.topLeft = topLeft;
    r.bottomRight = bottomRight;
    return r;
}

// With argc 1, main builds a as (1, 2) and c as (11, 23), so the area is 10 * 21 = 210.
int RectArea(Rect r)
{
    return (r.bottomRight.x - r.topLeft.x) * (r.bottomRight.y - r.topLeft.y);
}

Record FillRecord(const char* name, int base)
{
    Record record;
    int i = 0;
    // At most 31 characters are copied, so the terminator always fits by name[31].
    for (; name[i] && i < 31; ++i)
        record.name[i] = name[i];
    record.name[i] = 0;
    // Scores are base plus the squares 0, 1, 4 ... 49, so with base 1 the best score is 50.
    for (i = 0; i < 8; ++i)
        record.scores[i] = base + i * i;
    record.count = 8;
    return record;
}

// The structure assignment copies 76 bytes with rep movsd.
void CopyRecord(Record* target, const Record* source)
{
    *target = *source;
}

// Passing the structure by value copies it onto the stack, also with rep movsd.
int BestScore(Record record)
{
    // Starts from scores[0], so a count of 0 or 1 returns the first score.
    int best = record.scores[0];
    for (int i = 1; i < record.count; ++i) {
        if (record.scores[i] > best)
            best = record.scores[i];
    }
    return best;
}

int ForwardRecord(const Record* record)
{
    return BestScore(*record);
}

// The typedefs fix the calling convention of calls made through the pointer, so AddStdcall matches
// BinaryFunction and Triple matches UnaryFunction.
typedef int(__cdecl* UnaryFunction)(int);
typedef int(__stdcall* BinaryFunction)(int, int);

int __cdecl Triple(int value)
{
    return value * 3;
}

int ApplyTwice(UnaryFunction function, int value)
{
    return function(function(value));
}

// For AddStdcall this evaluates to 3 * (a + b); ApplyBinary(AddStdcall, 1, 9) gives 19 + 11 = 30.
int ApplyBinary(BinaryFunction function, int a, int b)
{
    return function(a, b) + function(b, a);
}

long long MultiplyWide(int a, int b)
{
    // Widening a before the multiply keeps the product exact: main's (1 << 20) * (1 << 14) is
    // 2^34, and shifting it right by 20 gives 16384.
    return static_cast<long long>(a) * b;
}

bool InRange(short value, char low, unsigned char high)
{
    return value >= low && value <= high;
}

int main(int argc, char** argv)
{
    Accumulator accumulator(argc);
    accumulator.Add(5);
    accumulator.AddTwice(argc);
    accumulator.AddStdcallMember(2);
    accumulator.AddCdeclMember(4, 5, 6);
    printf("calls %d %d %d %d %d\n", AddCdecl(argc, 2), AddStdcall(argc, 3), AddFastcall(argc, 4, 5),
           PickFastcall('a', 98, argc), SumVariadic(4, argc, 10, 20, 30));
    printf("member %d %d\n", accumulator.Total(), Accumulator::Combine(argc, 7));

    Point a = MakePoint(argc, 2);
    Point b = MakePoint(10, 20 + argc);
    Point c = AddPoints(a, b);
    Rect r = MakeRect(a, c);
    printf("point %d,%d area %d\n", c.x, c.y, RectArea(r));

    Record first = FillRecord(argv[0], argc);
    Record second;
    CopyRecord(&second, &first);
    printf("record %s %d %d\n", second.name, BestScore(second), ForwardRecord(&first));

    printf("apply %d %d\n", ApplyTwice(Triple, argc), ApplyBinary(AddStdcall, argc, 9));
    printf("wide %d in range %d\n", static_cast<int>(MultiplyWide(argc << 20, 1 << 14) >> 20),
           InRange(static_cast<short>(argc), 0, 200));
    return 0;
}
