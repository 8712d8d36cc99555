; Code shapes of Visual C++ 6 that clang does not emit, written out by hand:
; switches through jump tables and byte index tables placed in the code,
; compare chains, the exception-frame prolog with its function information
; (magic 0x19930520) and catch blocks, the __EH_prolog form, booleans made
; with sbb, x87 compares through fnstsw / test ah, and calls of __ftol.
;
; Register-to-register instructions are written as bytes in Visual C++'s
; encoding (8B EC for mov ebp, esp where an assembler writes 89 E5), and so
; are push OFFSET, mov eax, OFFSET and call through a pointer variable, which
; this assembler does not encode. Every function uses __cdecl and carries its
; C++ decorated name; the declarations are in idioms.h.
.686
.model flat

; mov ebp, esp / mov esp, ebp / xor reg, reg / sbb eax, eax in the load form.
MOV_EBP_ESP MACRO
    DB 8Bh, 0ECh
ENDM
MOV_ESP_EBP MACRO
    DB 8Bh, 0E5h
ENDM
XOR_EAX_EAX MACRO
    DB 33h, 0C0h
ENDM
XOR_EDX_EDX MACRO
    DB 33h, 0D2h
ENDM
SBB_EAX_EAX MACRO
    DB 1Bh, 0C0h
ENDM
; push OFFSET target / mov eax, OFFSET target / call DWORD PTR [target]
PUSH_OFFSET MACRO target
    DB 68h
    DD target
ENDM
MOV_EAX_OFFSET MACRO target
    DB 0B8h
    DD target
ENDM
CALL_INDIRECT MACRO target
    DB 0FFh, 15h
    DD target
ENDM

EXTERN ___CxxFrameHandler:PROC
EXTERN __EH_prolog:PROC
EXTERN __ftol:PROC
EXTERN _printf:PROC
EXTERN ?ParseChecked@@YAHPBD@Z:PROC
EXTERN ?ThrowIfOdd@@YAHH@Z:PROC
EXTERN ??0Holder@@QAE@H@Z:PROC
EXTERN ??1Holder@@QAE@XZ:PROC
EXTERN ?Value@Holder@@QBEHXZ:PROC
EXTERN ?gIdiomCallback@@3P6AHH@ZA:DWORD
EXTERN ??_R0H@8:DWORD

PUBLIC ?SwitchStored@@YAHH@Z
PUBLIC ?SwitchRegister@@YAHH@Z
PUBLIC ?SwitchByteIndexed@@YAHD@Z
PUBLIC ?SwitchCompareChain@@YAHH@Z
PUBLIC ?SwitchWithOutlier@@YAHH@Z
PUBLIC ?GuardedParse@@YAHPBD@Z
PUBLIC ?TwoHandlers@@YAHH@Z
PUBLIC ?UnwindOnly@@YAHH@Z
PUBLIC ?EhPrologCatch@@YAHH@Z
PUBLIC ?IsNonZero@@YAHH@Z
PUBLIC ?IsZero@@YAHH@Z
PUBLIC ?SelectByCompare@@YAHII@Z
PUBLIC ?IsGreater@@YAHNN@Z
PUBLIC ?CompareOrder@@YAHNN@Z
PUBLIC ?TruncateToInt@@YAHN@Z
PUBLIC ?ScaleAndTruncate@@YAHMH@Z
PUBLIC ?Average3@@YANNNN@Z
PUBLIC ?CallThroughPointer@@YAHH@Z
PUBLIC ?ReportValue@@YAXH@Z
PUBLIC ?SumWithLocal@@YAHHH@Z
PUBLIC ?CountSpaces@@YAHPBD@Z
PUBLIC __real@8@4000c000000000000000

.rdata SEGMENT ALIGN(4)

; double 3.0
__real@8@4000c000000000000000 DD 0, 40080000h

ReportValue_format DB "idiom value %d", 0Ah, 0
    ALIGN 4

; Function information of the functions with exception frames: magic, number
; of unwind states, unwind map, number of try blocks, try-block map, and the
; instruction-to-state map (unused on x86). An unwind entry is (state to go to,
; action); a try block is (lowest try state, highest try state, highest catch
; state, number of handlers, handlers); a handler is (adjectives, type
; descriptor or 0 for catch (...), frame offset of the caught object, catch
; block).
GuardedParse_funcinfo DD 19930520h, 2, GuardedParse_unwind, 1, GuardedParse_tryblocks, 0, 0
GuardedParse_unwind DD -1, 0, -1, 0
GuardedParse_tryblocks DD 0, 0, 1, 1, GuardedParse_handlers
GuardedParse_handlers DD 0, 0, 0, GuardedParse_catch

TwoHandlers_funcinfo DD 19930520h, 2, TwoHandlers_unwind, 1, TwoHandlers_tryblocks, 0, 0
TwoHandlers_unwind DD -1, 0, -1, 0
TwoHandlers_tryblocks DD 0, 0, 1, 2, TwoHandlers_handlers
TwoHandlers_handlers DD 0, ??_R0H@8, -18h, TwoHandlers_catch_int
                     DD 0, 0, 0, TwoHandlers_catch_all

UnwindOnly_funcinfo DD 19930520h, 1, UnwindOnly_unwind, 0, 0, 0, 0
UnwindOnly_unwind DD -1, UnwindOnly_destroy_holder

EhPrologCatch_funcinfo DD 19930520h, 2, EhPrologCatch_unwind, 1, EhPrologCatch_tryblocks, 0, 0
EhPrologCatch_unwind DD -1, 0, -1, 0
EhPrologCatch_tryblocks DD 0, 0, 1, 1, EhPrologCatch_handlers
EhPrologCatch_handlers DD 0, 0, 0, EhPrologCatch_catch

.rdata ENDS

.code
ALIGN 16

; int SwitchStored(int kind): a debug-build switch. The value is stored in a
; stack slot, rebased to 0, compared there and loaded again for the jump;
; kind 3 has no case and its table entry leads to the default.
?SwitchStored@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 8
    mov DWORD PTR [ebp-8], 0
    mov eax, DWORD PTR [ebp+8]
    mov DWORD PTR [ebp-4], eax
    mov ecx, DWORD PTR [ebp-4]
    sub ecx, 1
    mov DWORD PTR [ebp-4], ecx
    cmp DWORD PTR [ebp-4], 4
    ja SHORT SwitchStored_default
    mov edx, DWORD PTR [ebp-4]
    jmp DWORD PTR SwitchStored_table[edx*4]
SwitchStored_case1:
    mov DWORD PTR [ebp-8], 10
    jmp SHORT SwitchStored_end
SwitchStored_case2:
    mov eax, DWORD PTR [ebp+8]
    imul eax, eax, 3
    mov DWORD PTR [ebp-8], eax
    jmp SHORT SwitchStored_end
SwitchStored_case4:
    mov DWORD PTR [ebp-8], 40
    jmp SHORT SwitchStored_end
SwitchStored_case5:
    mov ecx, DWORD PTR [ebp+8]
    add ecx, 50
    mov DWORD PTR [ebp-8], ecx
    jmp SHORT SwitchStored_end
SwitchStored_default:
    mov DWORD PTR [ebp-8], -1
SwitchStored_end:
    mov eax, DWORD PTR [ebp-8]
    MOV_ESP_EBP
    pop ebp
    ret
    ALIGN 4
SwitchStored_table:
    DD SwitchStored_case1
    DD SwitchStored_case2
    DD SwitchStored_default
    DD SwitchStored_case4
    DD SwitchStored_case5
?SwitchStored@@YAHH@Z ENDP

    ALIGN 16
; int SwitchRegister(int code): a release-build switch without a frame; the
; rebased value stays in eax. Codes 4 and 6 share a body.
?SwitchRegister@@YAHH@Z PROC
    mov eax, DWORD PTR [esp+4]
    dec eax
    cmp eax, 5
    ja SHORT SwitchRegister_default
    jmp DWORD PTR SwitchRegister_table[eax*4]
SwitchRegister_case1:
    mov eax, 100
    ret
SwitchRegister_case2:
    mov eax, DWORD PTR [esp+4]
    shl eax, 1
    ret
SwitchRegister_case3:
    mov eax, DWORD PTR [esp+4]
    neg eax
    ret
SwitchRegister_case4_6:
    mov eax, 400
    ret
SwitchRegister_case5:
    or eax, -1
    ret
SwitchRegister_default:
    XOR_EAX_EAX
    ret
    ALIGN 4
SwitchRegister_table:
    DD SwitchRegister_case1
    DD SwitchRegister_case2
    DD SwitchRegister_case3
    DD SwitchRegister_case4_6
    DD SwitchRegister_case5
    DD SwitchRegister_case4_6
?SwitchRegister@@YAHH@Z ENDP

    ALIGN 16
; int SwitchByteIndexed(char c): a sparse switch over the characters '('
; to '/'. A table of byte indices maps each character to an entry of the jump
; table; ',' and '.' select the default entry.
?SwitchByteIndexed@@YAHD@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 8
    movsx eax, BYTE PTR [ebp+8]
    mov DWORD PTR [ebp-8], eax
    mov ecx, DWORD PTR [ebp-8]
    sub ecx, 40
    mov DWORD PTR [ebp-8], ecx
    cmp DWORD PTR [ebp-8], 7
    ja SHORT SwitchByteIndexed_default
    mov eax, DWORD PTR [ebp-8]
    XOR_EDX_EDX
    mov dl, BYTE PTR SwitchByteIndexed_index[eax]
    jmp DWORD PTR SwitchByteIndexed_table[edx*4]
SwitchByteIndexed_paren:
    mov DWORD PTR [ebp-4], 1
    jmp SHORT SwitchByteIndexed_end
SwitchByteIndexed_additive:
    mov DWORD PTR [ebp-4], 2
    jmp SHORT SwitchByteIndexed_end
SwitchByteIndexed_multiplicative:
    mov DWORD PTR [ebp-4], 3
    jmp SHORT SwitchByteIndexed_end
SwitchByteIndexed_default:
    mov DWORD PTR [ebp-4], 0
SwitchByteIndexed_end:
    mov eax, DWORD PTR [ebp-4]
    MOV_ESP_EBP
    pop ebp
    ret
    ALIGN 4
SwitchByteIndexed_table:
    DD SwitchByteIndexed_paren
    DD SwitchByteIndexed_additive
    DD SwitchByteIndexed_multiplicative
    DD SwitchByteIndexed_default
SwitchByteIndexed_index:
    DB 0, 0, 2, 1, 3, 1, 3, 2
?SwitchByteIndexed@@YAHD@Z ENDP

    ALIGN 16
; int SwitchCompareChain(int key): three cases too far apart for a table,
; tested one after the other, then a jump to the default.
?SwitchCompareChain@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 8
    mov eax, DWORD PTR [ebp+8]
    mov DWORD PTR [ebp-8], eax
    cmp DWORD PTR [ebp-8], 10
    je SHORT SwitchCompareChain_10
    cmp DWORD PTR [ebp-8], 20
    je SHORT SwitchCompareChain_20
    cmp DWORD PTR [ebp-8], 300
    je SHORT SwitchCompareChain_300
    jmp SHORT SwitchCompareChain_default
SwitchCompareChain_10:
    mov DWORD PTR [ebp-4], 1
    jmp SHORT SwitchCompareChain_end
SwitchCompareChain_20:
    mov DWORD PTR [ebp-4], 2
    jmp SHORT SwitchCompareChain_end
SwitchCompareChain_300:
    mov DWORD PTR [ebp-4], 3
    jmp SHORT SwitchCompareChain_end
SwitchCompareChain_default:
    mov DWORD PTR [ebp-4], 0
SwitchCompareChain_end:
    mov eax, DWORD PTR [ebp-4]
    MOV_ESP_EBP
    pop ebp
    ret
?SwitchCompareChain@@YAHH@Z ENDP

    ALIGN 16
; int SwitchWithOutlier(int key): cases 1 to 4 through a table and case 1000
; tested on its own before it.
?SwitchWithOutlier@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 8
    mov eax, DWORD PTR [ebp+8]
    mov DWORD PTR [ebp-8], eax
    cmp DWORD PTR [ebp-8], 1000
    je SHORT SwitchWithOutlier_1000
    mov ecx, DWORD PTR [ebp-8]
    sub ecx, 1
    mov DWORD PTR [ebp-8], ecx
    cmp DWORD PTR [ebp-8], 3
    ja SHORT SwitchWithOutlier_default
    mov edx, DWORD PTR [ebp-8]
    jmp DWORD PTR SwitchWithOutlier_table[edx*4]
SwitchWithOutlier_1:
    mov DWORD PTR [ebp-4], 11
    jmp SHORT SwitchWithOutlier_end
SwitchWithOutlier_2:
    mov DWORD PTR [ebp-4], 22
    jmp SHORT SwitchWithOutlier_end
SwitchWithOutlier_3:
    mov DWORD PTR [ebp-4], 33
    jmp SHORT SwitchWithOutlier_end
SwitchWithOutlier_4:
    mov DWORD PTR [ebp-4], 44
    jmp SHORT SwitchWithOutlier_end
SwitchWithOutlier_1000:
    mov DWORD PTR [ebp-4], 1000
    jmp SHORT SwitchWithOutlier_end
SwitchWithOutlier_default:
    mov DWORD PTR [ebp-4], 0
SwitchWithOutlier_end:
    mov eax, DWORD PTR [ebp-4]
    MOV_ESP_EBP
    pop ebp
    ret
    ALIGN 4
SwitchWithOutlier_table:
    DD SwitchWithOutlier_1
    DD SwitchWithOutlier_2
    DD SwitchWithOutlier_3
    DD SwitchWithOutlier_4
?SwitchWithOutlier@@YAHH@Z ENDP

    ALIGN 16
; int GuardedParse(const char* text): try { result = ParseChecked(text); }
; catch (...) { result = -1; }. The frame: [ebp-4] try state, [ebp-8] handler,
; [ebp-0Ch] previous registration, [ebp-10h] stack pointer for the catch
; block, [ebp-14h] result. The catch block answers the address where the
; function continues.
?GuardedParse@@YAHPBD@Z PROC
    push ebp
    MOV_EBP_ESP
    push -1
    PUSH_OFFSET GuardedParse_ehhandler
    mov eax, DWORD PTR fs:[0]
    push eax
    mov DWORD PTR fs:[0], esp
    sub esp, 8
    push ebx
    push esi
    push edi
    mov DWORD PTR [ebp-10h], esp
    mov DWORD PTR [ebp-4], 0
    mov eax, DWORD PTR [ebp+8]
    push eax
    call ?ParseChecked@@YAHPBD@Z
    add esp, 4
    mov DWORD PTR [ebp-14h], eax
    mov DWORD PTR [ebp-4], -1
    jmp SHORT GuardedParse_continue
GuardedParse_catch:
    mov DWORD PTR [ebp-14h], -1
    MOV_EAX_OFFSET GuardedParse_continue
    ret
GuardedParse_continue:
    mov DWORD PTR [ebp-4], -1
    mov eax, DWORD PTR [ebp-14h]
    mov ecx, DWORD PTR [ebp-0Ch]
    mov DWORD PTR fs:[0], ecx
    pop edi
    pop esi
    pop ebx
    MOV_ESP_EBP
    pop ebp
    ret
?GuardedParse@@YAHPBD@Z ENDP

; The handler stub named by the frame: loads the function information and
; goes on to the compiler's frame handler.
GuardedParse_ehhandler:
    MOV_EAX_OFFSET GuardedParse_funcinfo
    jmp ___CxxFrameHandler

    ALIGN 16
; int TwoHandlers(int code): try { result = ThrowIfOdd(code); }
; catch (int value) { result = value + 1; } catch (...) { result = -1; }.
; The caught int lives at [ebp-18h].
?TwoHandlers@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push -1
    PUSH_OFFSET TwoHandlers_ehhandler
    mov eax, DWORD PTR fs:[0]
    push eax
    mov DWORD PTR fs:[0], esp
    sub esp, 12
    push ebx
    push esi
    push edi
    mov DWORD PTR [ebp-10h], esp
    mov DWORD PTR [ebp-4], 0
    mov eax, DWORD PTR [ebp+8]
    push eax
    call ?ThrowIfOdd@@YAHH@Z
    add esp, 4
    mov DWORD PTR [ebp-14h], eax
    mov DWORD PTR [ebp-4], -1
    jmp SHORT TwoHandlers_continue
TwoHandlers_catch_int:
    mov ecx, DWORD PTR [ebp-18h]
    add ecx, 1
    mov DWORD PTR [ebp-14h], ecx
    MOV_EAX_OFFSET TwoHandlers_continue
    ret
TwoHandlers_catch_all:
    mov DWORD PTR [ebp-14h], -1
    MOV_EAX_OFFSET TwoHandlers_continue
    ret
TwoHandlers_continue:
    mov DWORD PTR [ebp-4], -1
    mov eax, DWORD PTR [ebp-14h]
    mov ecx, DWORD PTR [ebp-0Ch]
    mov DWORD PTR fs:[0], ecx
    pop edi
    pop esi
    pop ebx
    MOV_ESP_EBP
    pop ebp
    ret
?TwoHandlers@@YAHH@Z ENDP

TwoHandlers_ehhandler:
    MOV_EAX_OFFSET TwoHandlers_funcinfo
    jmp ___CxxFrameHandler

    ALIGN 16
; int UnwindOnly(int value): Holder holder(value); return holder.Value();
; No try block: the frame exists so that the holder is destroyed when an
; exception passes through (the unwind action of state 0).
?UnwindOnly@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push -1
    PUSH_OFFSET UnwindOnly_ehhandler
    mov eax, DWORD PTR fs:[0]
    push eax
    mov DWORD PTR fs:[0], esp
    sub esp, 8
    mov eax, DWORD PTR [ebp+8]
    push eax
    lea ecx, DWORD PTR [ebp-10h]
    call ??0Holder@@QAE@H@Z
    mov DWORD PTR [ebp-4], 0
    lea ecx, DWORD PTR [ebp-10h]
    call ?Value@Holder@@QBEHXZ
    mov DWORD PTR [ebp-14h], eax
    mov DWORD PTR [ebp-4], -1
    lea ecx, DWORD PTR [ebp-10h]
    call ??1Holder@@QAE@XZ
    mov eax, DWORD PTR [ebp-14h]
    mov ecx, DWORD PTR [ebp-0Ch]
    mov DWORD PTR fs:[0], ecx
    MOV_ESP_EBP
    pop ebp
    ret
?UnwindOnly@@YAHH@Z ENDP

UnwindOnly_destroy_holder:
    lea ecx, DWORD PTR [ebp-10h]
    jmp ??1Holder@@QAE@XZ
UnwindOnly_ehhandler:
    MOV_EAX_OFFSET UnwindOnly_funcinfo
    jmp ___CxxFrameHandler

    ALIGN 16
; int EhPrologCatch(int value): the same try/catch (...) as GuardedParse in
; the size-optimised form: __EH_prolog builds the frame, push ecx reserves the
; slot for the stack pointer, and the result reuses the argument's slot.
?EhPrologCatch@@YAHH@Z PROC
    MOV_EAX_OFFSET EhPrologCatch_ehhandler
    call __EH_prolog
    push ecx
    push ebx
    push esi
    push edi
    mov DWORD PTR [ebp-10h], esp
    and DWORD PTR [ebp-4], 0
    push DWORD PTR [ebp+8]
    call ?ThrowIfOdd@@YAHH@Z
    pop ecx
    mov DWORD PTR [ebp+8], eax
    or DWORD PTR [ebp-4], -1
    jmp SHORT EhPrologCatch_continue
EhPrologCatch_catch:
    and DWORD PTR [ebp+8], 0
    MOV_EAX_OFFSET EhPrologCatch_continue
    ret
EhPrologCatch_continue:
    or DWORD PTR [ebp-4], -1
    mov ecx, DWORD PTR [ebp-0Ch]
    mov eax, DWORD PTR [ebp+8]
    pop edi
    pop esi
    mov DWORD PTR fs:[0], ecx
    pop ebx
    leave
    ret
?EhPrologCatch@@YAHH@Z ENDP

EhPrologCatch_ehhandler:
    MOV_EAX_OFFSET EhPrologCatch_funcinfo
    jmp ___CxxFrameHandler

    ALIGN 16
; int IsNonZero(int v): v != 0 without a branch.
?IsNonZero@@YAHH@Z PROC
    mov eax, DWORD PTR [esp+4]
    neg eax
    SBB_EAX_EAX
    neg eax
    ret
?IsNonZero@@YAHH@Z ENDP

    ALIGN 16
; int IsZero(int v): v == 0 without a branch.
?IsZero@@YAHH@Z PROC
    mov eax, DWORD PTR [esp+4]
    neg eax
    SBB_EAX_EAX
    inc eax
    ret
?IsZero@@YAHH@Z ENDP

    ALIGN 16
; int SelectByCompare(unsigned a, unsigned b): a < b ? 10 : 20 without a
; branch.
?SelectByCompare@@YAHII@Z PROC
    mov eax, DWORD PTR [esp+4]
    cmp eax, DWORD PTR [esp+8]
    SBB_EAX_EAX
    and eax, -10
    add eax, 20
    ret
?SelectByCompare@@YAHII@Z ENDP

    ALIGN 16
; int IsGreater(double a, double b): a > b. fcomp sets C0 (a < b) and C3
; (a == b); both clear means greater.
?IsGreater@@YAHNN@Z PROC
    push ebp
    MOV_EBP_ESP
    fld QWORD PTR [ebp+8]
    fcomp QWORD PTR [ebp+16]
    fnstsw ax
    test ah, 41h
    jne SHORT IsGreater_false
    mov eax, 1
    jmp SHORT IsGreater_end
IsGreater_false:
    XOR_EAX_EAX
IsGreater_end:
    pop ebp
    ret
?IsGreater@@YAHNN@Z ENDP

    ALIGN 16
; int CompareOrder(double a, double b): -1, 0 or 1, testing C0 (less) and
; then C3 (equal).
?CompareOrder@@YAHNN@Z PROC
    push ebp
    MOV_EBP_ESP
    fld QWORD PTR [ebp+8]
    fcomp QWORD PTR [ebp+16]
    fnstsw ax
    test ah, 1
    je SHORT CompareOrder_not_less
    or eax, -1
    jmp SHORT CompareOrder_end
CompareOrder_not_less:
    fld QWORD PTR [ebp+8]
    fcomp QWORD PTR [ebp+16]
    fnstsw ax
    test ah, 40h
    je SHORT CompareOrder_greater
    XOR_EAX_EAX
    jmp SHORT CompareOrder_end
CompareOrder_greater:
    mov eax, 1
CompareOrder_end:
    pop ebp
    ret
?CompareOrder@@YAHNN@Z ENDP

    ALIGN 16
; int TruncateToInt(double v): (int)v through __ftol.
?TruncateToInt@@YAHN@Z PROC
    push ebp
    MOV_EBP_ESP
    fld QWORD PTR [ebp+8]
    call __ftol
    pop ebp
    ret
?TruncateToInt@@YAHN@Z ENDP

    ALIGN 16
; int ScaleAndTruncate(float v, int factor): (int)(v * factor).
?ScaleAndTruncate@@YAHMH@Z PROC
    push ebp
    MOV_EBP_ESP
    fild DWORD PTR [ebp+12]
    fmul DWORD PTR [ebp+8]
    call __ftol
    pop ebp
    ret
?ScaleAndTruncate@@YAHMH@Z ENDP

    ALIGN 16
; double Average3(double a, double b, double c): (a + b + c) / 3.0, the
; constant read from .rdata; the result stays in st(0).
?Average3@@YANNNN@Z PROC
    push ebp
    MOV_EBP_ESP
    fld QWORD PTR [ebp+8]
    fadd QWORD PTR [ebp+16]
    fadd QWORD PTR [ebp+24]
    fdiv QWORD PTR __real@8@4000c000000000000000
    pop ebp
    ret
?Average3@@YANNNN@Z ENDP

    ALIGN 16
; int CallThroughPointer(int v): gIdiomCallback(v) + 1, calling through the
; global pointer.
?CallThroughPointer@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    mov eax, DWORD PTR [ebp+8]
    push eax
    CALL_INDIRECT ?gIdiomCallback@@3P6AHH@ZA
    add esp, 4
    add eax, 1
    pop ebp
    ret
?CallThroughPointer@@YAHH@Z ENDP

    ALIGN 16
; void ReportValue(int v): printf("idiom value %d\n", v).
?ReportValue@@YAXH@Z PROC
    push ebp
    MOV_EBP_ESP
    mov eax, DWORD PTR [ebp+8]
    push eax
    PUSH_OFFSET ReportValue_format
    call _printf
    add esp, 8
    pop ebp
    ret
?ReportValue@@YAXH@Z ENDP

    ALIGN 16
; int SumWithLocal(int a, int b): a debug-build frame whose one local is
; reserved with push ecx.
?SumWithLocal@@YAHHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push ecx
    mov eax, DWORD PTR [ebp+8]
    add eax, DWORD PTR [ebp+12]
    mov DWORD PTR [ebp-4], eax
    mov eax, DWORD PTR [ebp-4]
    MOV_ESP_EBP
    pop ebp
    ret
?SumWithLocal@@YAHHH@Z ENDP

    ALIGN 16
; int CountSpaces(const char* text): a release-build function without a
; frame pointer that begins push ecx; push esi. The pushed ecx is the counter's
; slot.
?CountSpaces@@YAHPBD@Z PROC
    push ecx
    push esi
    mov esi, DWORD PTR [esp+12]
    mov DWORD PTR [esp+4], 0
    mov al, BYTE PTR [esi]
    test al, al
    je SHORT CountSpaces_done
CountSpaces_loop:
    cmp al, 32
    jne SHORT CountSpaces_next
    inc DWORD PTR [esp+4]
CountSpaces_next:
    mov al, BYTE PTR [esi+1]
    inc esi
    test al, al
    jne SHORT CountSpaces_loop
CountSpaces_done:
    mov eax, DWORD PTR [esp+4]
    pop esi
    pop ecx
    ret
?CountSpaces@@YAHPBD@Z ENDP


    ALIGN 16
; int CallValueOrFive(int v): v ? IsNonZero(v) + 1 : 5, the call's result
; built on before the jump over the other value.
?CallValueOrFive@@YAHH@Z PROC
    mov eax, DWORD PTR [esp+4]
    test eax, eax
    je SHORT CallValueOrFive_five
    push eax
    call ?IsNonZero@@YAHH@Z
    add esp, 4
    inc eax
    jmp SHORT CallValueOrFive_end
CallValueOrFive_five:
    mov eax, 5
CallValueOrFive_end:
    ret
?CallValueOrFive@@YAHH@Z ENDP

    ALIGN 16
; int LocalChoice(int v): a local set on both paths of a condition
; (x = v ? 3 : 7), then x + v.
?LocalChoice@@YAHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push ecx
    cmp DWORD PTR [ebp+8], 0
    je SHORT LocalChoice_seven
    mov DWORD PTR [ebp-4], 3
    jmp SHORT LocalChoice_end
LocalChoice_seven:
    mov DWORD PTR [ebp-4], 7
LocalChoice_end:
    mov eax, DWORD PTR [ebp-4]
    add eax, DWORD PTR [ebp+8]
    MOV_ESP_EBP
    pop ebp
    ret
?LocalChoice@@YAHH@Z ENDP

    ALIGN 16
; void ReportSign(int v): an if / else-if / else chain whose branches each
; end with a jump past the others, then one more statement:
;   if (v < 0) ReportValue(-1); else if (v == 0) ReportValue(0); else ReportValue(1);
;   ReportValue(v);
?ReportSign@@YAXH@Z PROC
    push ebp
    MOV_EBP_ESP
    cmp DWORD PTR [ebp+8], 0
    jge SHORT ReportSign_not_negative
    push -1
    call ?ReportValue@@YAXH@Z
    add esp, 4
    jmp SHORT ReportSign_end
ReportSign_not_negative:
    cmp DWORD PTR [ebp+8], 0
    jne SHORT ReportSign_positive
    push 0
    call ?ReportValue@@YAXH@Z
    add esp, 4
    jmp SHORT ReportSign_end
ReportSign_positive:
    push 1
    call ?ReportValue@@YAXH@Z
    add esp, 4
ReportSign_end:
    push DWORD PTR [ebp+8]
    call ?ReportValue@@YAXH@Z
    add esp, 4
    pop ebp
    ret
?ReportSign@@YAXH@Z ENDP

    ALIGN 16
; void ReportBoth(int a, int b): two conditions joined by && and by ||:
;   if (a > 0 && b > 0) ReportValue(1);
;   if (a > 0 || b > 0) ReportValue(2);
?ReportBoth@@YAXHH@Z PROC
    push ebp
    MOV_EBP_ESP
    cmp DWORD PTR [ebp+8], 0
    jle SHORT ReportBoth_or
    cmp DWORD PTR [ebp+12], 0
    jle SHORT ReportBoth_or
    push 1
    call ?ReportValue@@YAXH@Z
    add esp, 4
ReportBoth_or:
    cmp DWORD PTR [ebp+8], 0
    jg SHORT ReportBoth_either
    cmp DWORD PTR [ebp+12], 0
    jle SHORT ReportBoth_end
ReportBoth_either:
    push 2
    call ?ReportValue@@YAXH@Z
    add esp, 4
ReportBoth_end:
    pop ebp
    ret
?ReportBoth@@YAXHH@Z ENDP

    ALIGN 16
; int FirstNegative(const int* values, int count): a counted loop left by a
; break:
;   int i; for (i = 0; i < count; ++i) if (values[i] < 0) break;
;   ReportValue(i); return i;
?FirstNegative@@YAHPBHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    mov edx, DWORD PTR [ebp+8]
    mov ecx, DWORD PTR [ebp+12]
    xor esi, esi
FirstNegative_test:
    cmp esi, ecx
    jge SHORT FirstNegative_done
    cmp DWORD PTR [edx+esi*4], 0
    jl SHORT FirstNegative_done
    inc esi
    jmp SHORT FirstNegative_test
FirstNegative_done:
    push esi
    call ?ReportValue@@YAXH@Z
    add esp, 4
    mov eax, esi
    pop esi
    pop ebp
    ret
?FirstNegative@@YAHPBHH@Z ENDP

END
