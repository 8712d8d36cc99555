// Heap allocation of the runtime: malloc/free and the global operators new
// and delete, all on the process heap.
#include "crt.h"
#include "win32.h"

extern "C" void* __cdecl malloc(size_t bytes)
{
    return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
}

extern "C" void __cdecl free(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

void* __cdecl operator new(size_t bytes)
{
    return malloc(bytes);
}

void* __cdecl operator new[](size_t bytes)
{
    return malloc(bytes);
}

void __cdecl operator delete(void* block)
{
    free(block);
}

void __cdecl operator delete[](void* block)
{
    free(block);
}

void __cdecl operator delete(void* block, size_t)
{
    free(block);
}

void __cdecl operator delete[](void* block, size_t)
{
    free(block);
}
