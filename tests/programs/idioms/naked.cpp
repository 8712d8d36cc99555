// Visual C++ code shapes in naked functions: unlike the hand-written
// functions of idioms.asm, these carry procedure symbols, types and line
// records. Each asm statement below stands for one source line and gets its
// own line record. Labels starting with L stay out of the symbol table.
#include "idioms.h"

// Intel syntax for one statement; every statement starts in the assembler's
// default syntax, so each one switches and switches back.
#define ASM(text) __asm__(".intel_syntax noprefix\n" text "\n.att_syntax prefix\n")

// int NakedGuardedDivide(int a, int b):
//     try { result = CheckedDivide(a, b); } catch (...) { result = -1; }
// with the exception-frame prolog. The frame names the handler stub, which
// lies in .text$x with the function information (magic 0x19930520) in .rdata.
__declspec(naked) int NakedGuardedDivide(int a, int b)
{
    ASM("push ebp\n"
        "mov ebp, esp\n"
        "push -1\n"
        ".byte 0x68\n .long LNakedGuardedDivide_handler\n"  // push OFFSET handler
        "mov eax, dword ptr fs:[0]\n"
        "push eax\n"
        "mov dword ptr fs:[0], esp\n"
        "sub esp, 8\n"
        "push ebx\n"
        "push esi\n"
        "push edi\n"
        "mov dword ptr [ebp-0x10], esp\n");
    ASM("mov dword ptr [ebp-4], 0\n");
    ASM("mov eax, dword ptr [ebp+0xC]\n"
        "push eax\n"
        "mov ecx, dword ptr [ebp+8]\n"
        "push ecx\n"
        "call \"?CheckedDivide@@YAHHH@Z\"\n"
        "add esp, 8\n"
        "mov dword ptr [ebp-0x14], eax\n");
    ASM("mov dword ptr [ebp-4], -1\n"
        "jmp LNakedGuardedDivide_continue\n");
    ASM("LNakedGuardedDivide_catch:\n"
        "mov dword ptr [ebp-0x14], -1\n"
        ".byte 0xB8\n .long LNakedGuardedDivide_continue\n"  // mov eax, OFFSET continue
        "ret\n");
    ASM("LNakedGuardedDivide_continue:\n"
        "mov dword ptr [ebp-4], -1\n"
        "mov eax, dword ptr [ebp-0x14]\n");
    ASM("mov ecx, dword ptr [ebp-0xC]\n"
        "mov dword ptr fs:[0], ecx\n"
        "pop edi\n"
        "pop esi\n"
        "pop ebx\n"
        "mov esp, ebp\n"
        "pop ebp\n"
        "ret\n");
}

// Its function information and the handler stub named by the frame, which
// loads the function information and goes on to the frame handler.
ASM(".section .rdata,\"dr\"\n"
    ".p2align 2\n"
    "LNakedGuardedDivide_funcinfo:\n"
    ".long 0x19930520, 2, LNakedGuardedDivide_unwind, 1, LNakedGuardedDivide_tryblocks, 0, 0\n"
    "LNakedGuardedDivide_unwind:\n"
    ".long -1, 0, -1, 0\n"
    "LNakedGuardedDivide_tryblocks:\n"
    ".long 0, 0, 1, 1, LNakedGuardedDivide_handlers\n"
    "LNakedGuardedDivide_handlers:\n"
    ".long 0, 0, 0, LNakedGuardedDivide_catch\n"
    ".section .text$x,\"xr\"\n"
    "LNakedGuardedDivide_handler:\n"
    ".byte 0xB8\n .long LNakedGuardedDivide_funcinfo\n"  // mov eax, OFFSET funcinfo
    "jmp ___CxxFrameHandler\n"
    ".text\n");

// int NakedSwitch(int kind): a debug-build switch through a jump table that
// lies in the code, right after the function's last instruction.
__declspec(naked) int NakedSwitch(int kind)
{
    ASM("push ebp\n"
        "mov ebp, esp\n"
        "sub esp, 8\n");
    ASM("mov eax, dword ptr [ebp+8]\n"
        "mov dword ptr [ebp-8], eax\n"
        "mov ecx, dword ptr [ebp-8]\n"
        "sub ecx, 1\n"
        "mov dword ptr [ebp-8], ecx\n"
        "cmp dword ptr [ebp-8], 3\n"
        "ja LNakedSwitch_default\n"
        "mov edx, dword ptr [ebp-8]\n"
        "jmp dword ptr [4*edx + LNakedSwitch_table]\n");
    ASM("LNakedSwitch_1:\n"
        "mov dword ptr [ebp-4], 7\n"
        "jmp LNakedSwitch_end\n");
    ASM("LNakedSwitch_2:\n"
        "mov dword ptr [ebp-4], 14\n"
        "jmp LNakedSwitch_end\n");
    ASM("LNakedSwitch_3:\n"
        "mov edx, dword ptr [ebp+8]\n"
        "shl edx, 4\n"
        "mov dword ptr [ebp-4], edx\n"
        "jmp LNakedSwitch_end\n");
    ASM("LNakedSwitch_default:\n"
        "mov dword ptr [ebp-4], 0\n");
    ASM("LNakedSwitch_end:\n"
        "mov eax, dword ptr [ebp-4]\n"
        "mov esp, ebp\n"
        "pop ebp\n"
        "ret\n"
        ".p2align 2, 0x90\n"
        "LNakedSwitch_table:\n"
        ".long LNakedSwitch_1, LNakedSwitch_2, LNakedSwitch_3, LNakedSwitch_3\n");
}

// int NakedIsGreater(double a, double b): a > b through fcomp, fnstsw and
// test ah, 41h.
__declspec(naked) int NakedIsGreater(double a, double b)
{
    ASM("push ebp\n"
        "mov ebp, esp\n");
    ASM("fld qword ptr [ebp+8]\n"
        "fcomp qword ptr [ebp+0x10]\n"
        "fnstsw ax\n"
        "test ah, 0x41\n"
        "jne LNakedIsGreater_false\n"
        "mov eax, 1\n"
        "jmp LNakedIsGreater_end\n"
        "LNakedIsGreater_false:\n"
        "xor eax, eax\n");
    ASM("LNakedIsGreater_end:\n"
        "pop ebp\n"
        "ret\n");
}

// int NakedIsNonZero(int v): v != 0 through neg, sbb, neg.
__declspec(naked) int NakedIsNonZero(int v)
{
    ASM("mov eax, dword ptr [esp+4]\n"
        "neg eax\n"
        "sbb eax, eax\n"
        "neg eax\n");
    ASM("ret\n");
}

// int NakedTruncate(double v): (int)v through __ftol.
__declspec(naked) int NakedTruncate(double v)
{
    ASM("push ebp\n"
        "mov ebp, esp\n");
    ASM("fld qword ptr [ebp+8]\n"
        "call __ftol\n");
    ASM("pop ebp\n"
        "ret\n");
}
