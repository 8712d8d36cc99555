// Awkward signatures and declarations: functions returning a function pointer
// or a pointer to an array, an unprototyped function-pointer parameter,
// signed char, char, long double, volatile and const parameters, a pointer to
// member, a namespace function, static and normal methods, operators, an
// array of pointers, a wide string literal, floating constants, anonymous
// unions and structures, a structure that is never defined, and a class with
// a constructor, a virtual destructor and a private static data member.
#include "../runtime/crt.h"

// Never defined: only used through a pointer.
struct Opaque;

struct Pt {
    int x;
    int y;
};

// An anonymous union and an anonymous structure inside a structure.
struct Packet {
    int kind;
    union {
        int asInt;
        float asFloat;
    };
    struct {
        short low;
        short high;
    };
};

int gValues[4] = {10, 20, 30, 40};
int* gArr[4] = {&gValues[0], &gValues[1], &gValues[2], &gValues[3]};
int gRows[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
Opaque* gOpaque;
volatile int gVolatile;

int Twice(int value)
{
    return value * 2;
}

int Thrice(int value)
{
    return value * 3;
}

// Returns a pointer to a function.
int (*GetCb(int which))(int)
{
    return which ? Thrice : Twice;
}

// Returns a pointer to an array of four ints.
int (*GetRow(int index))[4]
{
    return &gRows[index];
}

static int gRuns;

void Tick()
{
    ++gRuns;
}

// An unprototyped function-pointer parameter.
void RunLater(void(__cdecl* callback)())
{
    callback();
    callback();
}

int SignedByte(signed char value)
{
    return value + 1;
}

int PlainChar(char value)
{
    return value == 'a' ? 1 : 2;
}

long double Halve(long double value)
{
    return value / 2.0L;
}

int ReadVolatile(volatile int* source, volatile int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += *source;
    return sum;
}

int MemberOf(Pt* point, int Pt::*member)
{
    return point->*member;
}

namespace ns {

int F(int value)
{
    return value + 7;
}

}  // namespace ns

class A {
public:
    A(int start) : value_(start) {}
    static int Count(int extra);
    int Get() const;
    void Set(int value);
    bool operator<(const A& other) const;
    A& operator<<(int value);

private:
    int value_;
};

static int gCreated = 1;

int A::Count(int extra)
{
    return gCreated + extra;
}

int A::Get() const
{
    return value_;
}

void A::Set(int value)
{
    value_ = value;
}

bool A::operator<(const A& other) const
{
    return value_ < other.value_;
}

A& A::operator<<(int value)
{
    value_ = value_ * 10 + value;
    return *this;
}

int Length(const char* text)
{
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

int SumOf(const Pt& point)
{
    return point.x + point.y;
}

int WideLength(const wchar_t* text)
{
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

// Floating constants 2.0 and -3.0 used by the code.
double Scale(double value)
{
    if (value < 2.0)
        return 2.0;
    return value * -3.0;
}

int PacketHigh(Packet* packet)
{
    return packet->kind + packet->asInt + packet->high;
}

Opaque* SwapOpaque(Opaque* next)
{
    Opaque* previous = gOpaque;
    gOpaque = next;
    return previous;
}

class Counter {
public:
    Counter(const char* name);
    virtual ~Counter();
    int Live() const { return live_; }

private:
    const char* name_;
    static int live_;
};

int Counter::live_;

Counter::Counter(const char* name) : name_(name)
{
    ++live_;
}

Counter::~Counter()
{
    --live_;
    puts(name_);
}

int main()
{
    int total = GetCb(1)(2) + (*GetRow(1))[2];
    RunLater(Tick);
    total += gRuns + SignedByte(-5) + PlainChar('a');
    total += static_cast<int>(Halve(9.0L));
    gVolatile = 3;
    total += ReadVolatile(&gVolatile, 2);
    Pt point = {3, 4};
    total += MemberOf(&point, &Pt::y) + ns::F(1);
    A a(1), b(2);
    a << 3;
    a.Set(a.Get() + A::Count(1));
    total += a < b ? 1 : 0;
    total += Length("const text") + SumOf(point);
    total += WideLength(L"wide text");
    total += static_cast<int>(Scale(total));
    Packet packet = {1, {2}, {3, 4}};
    total += PacketHigh(&packet);
    SwapOpaque(0);
    total += *gArr[2];
    Counter* counter = new Counter("counter");
    total += counter->Live();
    delete counter;
    printf("%d\n", total);
    return 0;
}
