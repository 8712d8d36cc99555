// Included before decompiled text when the corpus report checks that it
// compiles: the fixed-width names and helpers the decompiler prints that a
// program's own headers do not declare.
#pragma once

typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned long DWORD;
typedef int BOOL;

#ifndef NULL
#define NULL 0
#endif

#ifndef va_start
typedef char* va_list;
#define va_start(list, last) ((list) = (char*)&(last) + sizeof(last))
#define va_arg(list, type) (*(type*)(((list) += sizeof(type)) - sizeof(type)))
#define va_end(list) ((list) = 0)
#endif

extern "C" {
long long __cdecl __alldiv(long long, long long);
long long __cdecl __allrem(long long, long long);
unsigned long long __cdecl __aulldiv(unsigned long long, unsigned long long);
unsigned long long __cdecl __aullrem(unsigned long long, unsigned long long);
long __cdecl __ftol(double);
}
