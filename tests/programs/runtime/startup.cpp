// Program start-up: runs the dynamic initialisers of global objects, calls
// main, runs the functions registered with atexit in reverse order and ends
// the process with main's result.
#include "crt.h"
#include "win32.h"

typedef void(__cdecl* StartupFunction)(void);

// The compiler places a pointer to every dynamic initialiser in the section
// .CRT$XCU; the linker orders the .CRT$XC* sections by name, so these two
// empty entries bracket the list.
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) StartupFunction gInitialisersBegin[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) StartupFunction gInitialisersEnd[] = {nullptr};

static const int kMaxExitFunctions = 32;
static StartupFunction gExitFunctions[kMaxExitFunctions];
static int gExitCount;

extern "C" int __cdecl atexit(void(__cdecl* function)(void))
{
    if (gExitCount == kMaxExitFunctions)
        return -1;
    gExitFunctions[gExitCount++] = function;
    return 0;
}

int __cdecl main(int argc, char** argv);

static void RunInitialisers()
{
    for (StartupFunction* entry = gInitialisersBegin; entry < gInitialisersEnd; ++entry) {
        if (*entry)
            (*entry)();
    }
}

static void RunExitFunctions()
{
    while (gExitCount > 0)
        gExitFunctions[--gExitCount]();
}

extern "C" void __cdecl mainCRTStartup()
{
    char* arguments[2] = {GetCommandLineA(), nullptr};
    RunInitialisers();
    int result = main(1, arguments);
    RunExitFunctions();
    ExitProcess(static_cast<unsigned>(result));
}
