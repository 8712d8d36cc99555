// Exception support of the runtime. Throwing raises the compiler's C++
// exception code with the thrown object and its throw information, as the
// compiler expects. The frame handlers are placeholders: the test programs
// exist to be analysed, not run, so no handler ever unwinds a C++ frame here;
// they let the search go on to the next frame.
#include "win32.h"

namespace {
const unsigned long kCppExceptionCode = 0xE06D7363;  // 'msc' | 0xE0000000
const unsigned long kCppExceptionMagic = 0x19930520;
const unsigned long kNonContinuable = 1;
const int kContinueSearch = 1;
}

extern "C" void __stdcall _CxxThrowException(void* object, void* throwInfo)
{
    const unsigned long args[3] = {kCppExceptionMagic, reinterpret_cast<unsigned long>(object),
                                   reinterpret_cast<unsigned long>(throwInfo)};
    RaiseException(kCppExceptionCode, kNonContinuable, 3, args);
}

// Handlers for the frames of both exception-information layouts (magic
// 0x19930520 and its later revisions). The function information arrives in eax.
extern "C" int __cdecl __CxxFrameHandler(void*, void*, void*, void*)
{
    return kContinueSearch;
}

extern "C" int __cdecl __CxxFrameHandler3(void*, void*, void*, void*)
{
    return kContinueSearch;
}

// Called from the virtual-function table slot of a pure virtual function.
extern "C" int __cdecl _purecall()
{
    ExitProcess(255);
    return 0;
}
