; Shapes of Visual C++ that clang does not emit, written by hand in the
; compiler's instruction sequences: a structure copy done in line with rep
; movsd, the unoptimised `new` that tests the allocation for null before it
; constructs, and the unoptimised `delete` that keeps the deleting
; destructor's result in a temporary, with its null test. Both use __cdecl and carry their
; C++ decorated names; the declarations are in rewrites.h.
.686
.model flat

; mov ebp, esp in Visual C++'s encoding (8B EC, where an assembler writes 89 E5).
MOV_EBP_ESP MACRO
    DB 8Bh, 0ECh
ENDM

EXTERN ??_GGadget@@UAEPAXI@Z:PROC
EXTERN ??2@YAPAXI@Z:PROC
EXTERN ?InitWidget@@YAPAUWidget@@PAXH@Z:PROC

PUBLIC ?CopyBig@@YAXAAUBig@@ABU1@@Z
PUBLIC ?DropGadget@@YAXPAUGadget@@@Z
PUBLIC ?MakeWidget@@YAPAUWidget@@H@Z
PUBLIC ?SameFlag@@YAHHH@Z

.code

    ALIGN 16
; void CopyBig(Big& target, const Big& source): target = source, five dwords.
?CopyBig@@YAXAAUBig@@ABU1@@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov edi, DWORD PTR [ebp+8]
    mov esi, DWORD PTR [ebp+0Ch]
    mov ecx, 5
    rep movsd
    pop edi
    pop esi
    pop ebp
    ret
?CopyBig@@YAXAAUBig@@ABU1@@Z ENDP

    ALIGN 16
; void DropGadget(Gadget* gadget): delete gadget, unoptimised. The pointer
; goes through two temporaries; the deleting destructor's result, or 0 when
; the pointer is null, lands in a third.
?DropGadget@@YAXPAUGadget@@@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 0Ch
    mov eax, DWORD PTR [ebp+8]
    mov DWORD PTR [ebp-8], eax
    mov ecx, DWORD PTR [ebp-8]
    mov DWORD PTR [ebp-4], ecx
    cmp DWORD PTR [ebp-4], 0
    je SHORT null_pointer
    push 1
    mov ecx, DWORD PTR [ebp-4]
    call ??_GGadget@@UAEPAXI@Z
    mov DWORD PTR [ebp-0Ch], eax
    jmp SHORT done
null_pointer:
    mov DWORD PTR [ebp-0Ch], 0
done:
    mov esp, ebp
    pop ebp
    ret
?DropGadget@@YAXPAUGadget@@@Z ENDP

    ALIGN 16
; Widget* MakeWidget(int value): the allocation lands in a temporary, which
; is tested for null before the object is set up in it; the result, or 0,
; lands in a second temporary.
?MakeWidget@@YAPAUWidget@@H@Z PROC
    push ebp
    MOV_EBP_ESP
    sub esp, 8
    push 8
    call ??2@YAPAXI@Z
    add esp, 4
    mov DWORD PTR [ebp-4], eax
    cmp DWORD PTR [ebp-4], 0
    je SHORT null_place
    mov eax, DWORD PTR [ebp+8]
    push eax
    mov ecx, DWORD PTR [ebp-4]
    push ecx
    call ?InitWidget@@YAPAUWidget@@PAXH@Z
    add esp, 8
    mov DWORD PTR [ebp-8], eax
    jmp SHORT made
null_place:
    mov DWORD PTR [ebp-8], 0
made:
    mov eax, DWORD PTR [ebp-8]
    mov esp, ebp
    pop ebp
    ret
?MakeWidget@@YAPAUWidget@@H@Z ENDP

    ALIGN 16
; int SameFlag(int a, int b): `if (a == b) x = 1; else x = 0; return x;`
; unoptimised, the one local reserved with push ecx.
?SameFlag@@YAHHH@Z PROC
    push ebp
    MOV_EBP_ESP
    push ecx
    mov eax, DWORD PTR [ebp+8]
    cmp eax, DWORD PTR [ebp+0Ch]
    jne SHORT not_same
    mov DWORD PTR [ebp-4], 1
    jmp SHORT decided
not_same:
    mov DWORD PTR [ebp-4], 0
decided:
    mov eax, DWORD PTR [ebp-4]
    mov esp, ebp
    pop ebp
    ret
?SameFlag@@YAHHH@Z ENDP

END
