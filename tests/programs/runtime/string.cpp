// Memory and string functions of the runtime. Built with -fno-builtin, so the
// loops below stay loops instead of becoming calls to themselves.
#include "crt.h"

extern "C" void* __cdecl memcpy(void* dst, const void* src, size_t count)
{
    char* d = static_cast<char*>(dst);
    const char* s = static_cast<const char*>(src);
    // The post-decrement test makes a count of zero copy nothing. Bytes are copied one at a time,
    // front to back.
    while (count--)
        *d++ = *s++;
    return dst;
}

extern "C" void* __cdecl memset(void* dst, int value, size_t count)
{
    char* d = static_cast<char*>(dst);
    while (count--)
        *d++ = static_cast<char>(value);
    return dst;
}

extern "C" int __cdecl memcmp(const void* a, const void* b, size_t count)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; count; --count, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}

extern "C" size_t __cdecl strlen(const char* text)
{
    const char* end = text;
    while (*end)
        ++end;
    return static_cast<size_t>(end - text);
}

extern "C" int __cdecl strcmp(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first mismatch or at the end of a. For "ab" against "ac" this returns
    // 'b' - 'c' = -1.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

extern "C" char* __cdecl strcpy(char* dst, const char* src)
{
    char* d = dst;
    // The terminator is copied before the test ends the loop.
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}
