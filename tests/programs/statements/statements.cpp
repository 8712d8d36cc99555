// Straight-line code: functions without branches whose bodies are
// assignments, calls and returns, each the shape of one kind of statement.
#include "../runtime/crt.h"

struct Node {
    int value;
    Node* next;
};

// Eight bytes: a copy moves it member by member.
struct Pair {
    int first;
    int second;
};

// Four bytes: two members of two bytes each.
struct Half {
    short low;
    short high;
};

class Counter {
public:
    Counter() : count_(0) {}
    void Add(int step);
    int Count() const { return count_; }

private:
    int count_;
};

int gTotal;
Node gHead = {1, 0};
Pair gPairSource = {1, 2};
Pair gPairTarget;
Half gHalfSource = {3, 4};
Half gHalfTarget;

void Counter::Add(int step)
{
    count_ += step;
}

// An arithmetic expression of three arguments.
int Blend(int a, int b, int c)
{
    return (a - b) * c + a;
}

// A store to a global and a store through a pointer member.
void Store(Node* node, int value)
{
    gTotal = value;
    node->next->value = value;
}

int Square(int value)
{
    return value * value;
}

// One call's result is another call's argument.
int SquareOfSquare(int value)
{
    return Square(Square(value));
}

void Report(int value)
{
    printf("%d\n", value);
}

// A call whose result is only passed on, in a statement of its own.
void ReportSquare(int value)
{
    Report(Square(value));
}

// An x87 product.
double Product(double a, double b)
{
    return a * b;
}

// An eight-byte structure copied member by member (the two may overlap:
// each member is read and written in turn).
void CopyPair(Pair& target, const Pair& source)
{
    target.first = source.first;
    target.second = source.second;
}

// A four-byte structure copied member by member.
void CopyHalf(Half& target, const Half& source)
{
    target.low = source.low;
    target.high = source.high;
}

// A __thiscall call.
void AddThree(Counter* counter)
{
    counter->Add(3);
}

// int3.
void Break()
{
    __debugbreak();
}

// add and adc: kept as inline assembler.
long long Add64(long long a, long long b)
{
    return a + b;
}

int main()
{
    Counter counter;
    AddThree(&counter);
    Store(&gHead, Blend(1, 2, 3));
    CopyPair(gPairTarget, gPairSource);
    CopyHalf(gHalfTarget, gHalfSource);
    ReportSquare(SquareOfSquare(2));
    printf("%d %d\n", counter.Count(), static_cast<int>(Product(1.5, 2.0) + Add64(1, 2)));
    if (gTotal == 12345) Break();
    return 0;
}
