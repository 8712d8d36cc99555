// A C-style interface (an object whose first member points to a table of
// function pointers) and a class whose arrays are built by the compiler's
// array iterator routines.
#pragma once

struct ICounter;

struct ICounterVtbl {
    int(__stdcall* Add)(ICounter* self, int amount);
    int(__stdcall* Get)(ICounter* self);
    void(__stdcall* Reset)(ICounter* self);
};

struct ICounter {
    ICounterVtbl* lpVtbl;
};

// The implementation behind the interface.
struct Counter {
    ICounter face;
    int value;
};

int AddFive(ICounter* counter);
int ReadTwice(ICounter* counter);
void ResetCounter(ICounter* counter);

// A class of eight bytes with a constructor and a destructor.
class Cell {
public:
    Cell();
    ~Cell();
    int value;
    int flags;
};

// Written in MASM (iterators.asm): arrays built and destroyed through the
// iterator routines, as Visual C++ does for arrays of objects.
void BuildCells();
void BuildGhosts();
void DestroyCells();
