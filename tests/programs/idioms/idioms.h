// The functions of the idioms program: hand-written Visual C++ code shapes
// (idioms.asm), the same shapes in naked functions that carry debug
// information (naked.cpp), and their C++ helpers (main.cpp).
#pragma once

// idioms.asm
int SwitchStored(int kind);
int SwitchRegister(int code);
int SwitchByteIndexed(char c);
int SwitchCompareChain(int key);
int SwitchWithOutlier(int key);
int GuardedParse(const char* text);
int TwoHandlers(int code);
int UnwindOnly(int value);
int EhPrologCatch(int value);
int IsNonZero(int v);
int IsZero(int v);
int SelectByCompare(unsigned a, unsigned b);
int IsGreater(double a, double b);
int CompareOrder(double a, double b);
int TruncateToInt(double v);
int ScaleAndTruncate(float v, int factor);
double Average3(double a, double b, double c);
int CallThroughPointer(int v);
void ReportValue(int v);
int SumWithLocal(int a, int b);
int CountSpaces(const char* text);
int CallValueOrFive(int v);
int LocalChoice(int v);
void ReportSign(int v);
void ReportBoth(int a, int b);
int FirstNegative(const int* values, int count);

// naked.cpp
int NakedGuardedDivide(int a, int b);
int NakedSwitch(int kind);
int NakedIsGreater(double a, double b);
int NakedIsNonZero(int v);
int NakedTruncate(double v);

// main.cpp
int ParseChecked(const char* text);
int ThrowIfOdd(int value);
int CheckedDivide(int a, int b);

class Holder {
public:
    explicit Holder(int value);
    ~Holder();
    int Value() const;

private:
    int value_;
};

extern int (*gIdiomCallback)(int);
