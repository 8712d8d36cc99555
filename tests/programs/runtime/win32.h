// The few operating-system calls the test programs' runtime makes, declared by
// hand (the programs are built without any system headers).
#pragma once

extern "C" {

__declspec(dllimport) void __stdcall ExitProcess(unsigned exitCode);
__declspec(dllimport) char* __stdcall GetCommandLineA();
__declspec(dllimport) void* __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) void* __stdcall HeapAlloc(void* heap, unsigned long flags, unsigned long bytes);
__declspec(dllimport) int __stdcall HeapFree(void* heap, unsigned long flags, void* block);
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags,
                                                    unsigned long count, const unsigned long* args);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long bytes,
                                              unsigned long* written, void* overlapped);

}

// Standard output handle selector of GetStdHandle.
constexpr unsigned long kStdOutput = static_cast<unsigned long>(-11);
