// The C runtime subset that the test programs call. The runtime is ours: a
// handful of small functions so that the programs link without a C library.
#pragma once

typedef decltype(sizeof(0)) size_t;
typedef __builtin_va_list va_list;
#define va_start(list, last) __builtin_va_start(list, last)
#define va_arg(list, type) __builtin_va_arg(list, type)
#define va_end(list) __builtin_va_end(list)

extern "C" {

int __cdecl printf(const char* format, ...);
int __cdecl puts(const char* text);
int __cdecl putchar(int c);

void* __cdecl memcpy(void* dst, const void* src, size_t count);
void* __cdecl memset(void* dst, int value, size_t count);
int __cdecl memcmp(const void* a, const void* b, size_t count);
size_t __cdecl strlen(const char* text);
int __cdecl strcmp(const char* a, const char* b);
char* __cdecl strcpy(char* dst, const char* src);

void* __cdecl malloc(size_t bytes);
void __cdecl free(void* block);

int __cdecl atexit(void(__cdecl* function)(void));

}
