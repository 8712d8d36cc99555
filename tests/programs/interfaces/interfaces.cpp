// Calls through a C-style interface: the object is pushed first, then the
// slot of its function table is called.
#include "interfaces.h"
#include "../runtime/crt.h"

// The cast works because face is Counter's first member, so the interface pointer and the Counter
// share one address.
int __stdcall CounterAdd(ICounter* self, int amount)
{
    Counter* counter = (Counter*)self;
    counter->value += amount;
    return counter->value;
}

int __stdcall CounterGet(ICounter* self)
{
    return ((Counter*)self)->value;
}

void __stdcall CounterReset(ICounter* self)
{
    ((Counter*)self)->value = 0;
}

// The entries must follow the field order of ICounterVtbl: Add, Get, Reset.
ICounterVtbl gCounterVtbl = {CounterAdd, CounterGet, CounterReset};

int AddFive(ICounter* counter)
{
    return counter->lpVtbl->Add(counter, 5);
}

int ReadTwice(ICounter* counter)
{
    // Nothing changes the value between the two Get calls, so the result is twice it: after
    // AddFive, 5 gives 10.
    return counter->lpVtbl->Get(counter) + counter->lpVtbl->Get(counter);
}

void ResetCounter(ICounter* counter)
{
    counter->lpVtbl->Reset(counter);
}

Cell::Cell() : value(0), flags(1) {}

Cell::~Cell()
{
    flags = 0;
}

int main()
{
    Counter counter;
    // The table pointer must be set before any call through face.
    counter.face.lpVtbl = &gCounterVtbl;
    counter.value = 0;
    printf("%d\n", AddFive(&counter.face));
    printf("%d\n", ReadTwice(&counter.face));
    ResetCounter(&counter.face);
    BuildCells();
    BuildGhosts();
    DestroyCells();
    return 0;
}
