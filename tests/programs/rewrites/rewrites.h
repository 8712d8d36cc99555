// The rewrites test program: functions whose literal translation the rewrite
// passes turn into idiomatic C++. plain.cpp is built without optimisation,
// so its stack slots, temporaries and branches stay as written; classes.cpp
// is optimised; copies.asm holds Visual C++ shapes clang does not emit.
#pragma once

#include "../runtime/crt.h"

// The variable-argument macros as the old Visual C++ headers wrote them:
// plain pointer arithmetic on a char pointer.
#undef va_start
#undef va_arg
#undef va_end
#define va_start(list, last) ((list) = (va_list)&(last) + sizeof(last))
#define va_arg(list, type) ((list) += sizeof(type), *(type*)((list) - sizeof(type)))
#define va_end(list) ((list) = (va_list)0)

struct Pair {
    int first;
    int second;
    Pair(int a, int b);
};

class Holder {
public:
    Holder(int a, int b);
    int Sum() const;

private:
    Pair pair_;
};

struct Named {
    const char* text;
    ~Named();
};

class Owner {
public:
    ~Owner();
    int id;
    Named name;
};

struct Widget {
    int value;
    int spare;
};

struct Big {
    int cells[5];
};

struct Gadget {
    virtual ~Gadget();
    int value;
};

Widget* InitWidget(void* place, int value);

int AddInto(int x, int y);
int SumPointer(const int* p, int n);
void BothPositive(int a, int b);
int Same(int a, int b);
int Different(int a, int b);
int Choose(int c, int a, int b);
Widget* MakeWidget(int value);
int Pick(int a);
int Scaled(int a);
int SumInts(int count, ...);

// copies.asm
void CopyBig(Big& target, const Big& source);
void DropGadget(Gadget* gadget);
int SameFlag(int a, int b);
