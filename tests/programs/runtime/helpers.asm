; Helper routines that compiled code calls by name: the stack probe, the
; floating-point to integer conversion, 64-bit division, the exception-frame
; set-up routine of older compilers, the virtual-function table of type_info
; and the floating-point marker.
.686
.model flat

PUBLIC __chkstk
PUBLIC __ftol
PUBLIC __alldiv
PUBLIC __allrem
PUBLIC __aulldiv
PUBLIC __aullrem
PUBLIC __EH_prolog
PUBLIC ??_7type_info@@6B@
PUBLIC ??_Gtype_info@@UAEPAXI@Z
PUBLIC __fltused

.data
ALIGN 4
__fltused DD 9875h

.rdata SEGMENT ALIGN(4)
; The virtual-function table of type_info: its scalar deleting destructor.
??_7type_info@@6B@ DD ??_Gtype_info@@UAEPAXI@Z
.rdata ENDS

.code
ALIGN 16

; Allocates eax bytes of stack below the caller's stack pointer, touching every
; page on the way so that the guard page moves down in order. Keeps every
; register but eax.
__chkstk PROC
    push ecx
    lea ecx, [esp+8]
chkstk_probe:
    cmp eax, 1000h
    jb chkstk_last
    sub ecx, 1000h
    test DWORD PTR [ecx], eax
    sub eax, 1000h
    jmp chkstk_probe
chkstk_last:
    sub ecx, eax
    test DWORD PTR [ecx], eax
    mov eax, esp
    mov esp, ecx
    mov ecx, DWORD PTR [eax]
    jmp DWORD PTR [eax+4]
__chkstk ENDP

; Converts st(0) to a 64-bit integer in edx:eax, truncating toward zero, and
; pops it.
__ftol PROC
    push ebp
    mov ebp, esp
    sub esp, 12
    fnstcw WORD PTR [ebp-2]
    mov ax, WORD PTR [ebp-2]
    or ah, 0Ch
    mov WORD PTR [ebp-4], ax
    fldcw WORD PTR [ebp-4]
    fistp QWORD PTR [ebp-12]
    fldcw WORD PTR [ebp-2]
    mov eax, DWORD PTR [ebp-12]
    mov edx, DWORD PTR [ebp-8]
    leave
    ret
__ftol ENDP

; Unsigned 64-bit division by shifting and subtracting, one quotient bit per
; round. In: edx:eax dividend, ecx:ebx divisor (not 0).
; Out: edx:eax quotient, ecx:ebx remainder. A plain label, so that it stays
; out of the public symbols.
UnsignedDivide64:
    push esi
    push edi
    push ebp
    xor esi, esi
    xor edi, edi
    mov ebp, 64
divide_bit:
    shl eax, 1
    rcl edx, 1
    rcl esi, 1
    rcl edi, 1
    jc divide_subtract
    cmp edi, ecx
    jb divide_next
    ja divide_subtract
    cmp esi, ebx
    jb divide_next
divide_subtract:
    sub esi, ebx
    sbb edi, ecx
    inc eax
divide_next:
    dec ebp
    jnz divide_bit
    mov ebx, esi
    mov ecx, edi
    pop ebp
    pop edi
    pop esi
    ret

; The four division helpers take the dividend and the divisor on the stack
; (low word first), answer in edx:eax and remove their 16 bytes of arguments.
__aulldiv PROC
    push ebx
    mov eax, DWORD PTR [esp+8]
    mov edx, DWORD PTR [esp+12]
    mov ebx, DWORD PTR [esp+16]
    mov ecx, DWORD PTR [esp+20]
    call UnsignedDivide64
    pop ebx
    ret 16
__aulldiv ENDP

__aullrem PROC
    push ebx
    mov eax, DWORD PTR [esp+8]
    mov edx, DWORD PTR [esp+12]
    mov ebx, DWORD PTR [esp+16]
    mov ecx, DWORD PTR [esp+20]
    call UnsignedDivide64
    mov eax, ebx
    mov edx, ecx
    pop ebx
    ret 16
__aullrem ENDP

; Signed division: divides the magnitudes; the quotient is negative when the
; signs differ.
__alldiv PROC
    push ebx
    push esi
    xor esi, esi
    mov eax, DWORD PTR [esp+12]
    mov edx, DWORD PTR [esp+16]
    test edx, edx
    jns alldiv_dividend_positive
    neg edx
    neg eax
    sbb edx, 0
    xor esi, 1
alldiv_dividend_positive:
    mov ebx, DWORD PTR [esp+20]
    mov ecx, DWORD PTR [esp+24]
    test ecx, ecx
    jns alldiv_divisor_positive
    neg ecx
    neg ebx
    sbb ecx, 0
    xor esi, 1
alldiv_divisor_positive:
    call UnsignedDivide64
    test esi, esi
    jz alldiv_done
    neg edx
    neg eax
    sbb edx, 0
alldiv_done:
    pop esi
    pop ebx
    ret 16
__alldiv ENDP

; Signed remainder: takes the sign of the dividend.
__allrem PROC
    push ebx
    push esi
    xor esi, esi
    mov eax, DWORD PTR [esp+12]
    mov edx, DWORD PTR [esp+16]
    test edx, edx
    jns allrem_dividend_positive
    neg edx
    neg eax
    sbb edx, 0
    inc esi
allrem_dividend_positive:
    mov ebx, DWORD PTR [esp+20]
    mov ecx, DWORD PTR [esp+24]
    test ecx, ecx
    jns allrem_divisor_positive
    neg ecx
    neg ebx
    sbb ecx, 0
allrem_divisor_positive:
    call UnsignedDivide64
    mov eax, ebx
    mov edx, ecx
    test esi, esi
    jz allrem_done
    neg edx
    neg eax
    sbb edx, 0
allrem_done:
    pop esi
    pop ebx
    ret 16
__allrem ENDP

; Exception-frame set-up shared by functions of older compilers. In: eax, the
; function's handler. Builds the frame the function would otherwise build
; itself: the caller's ebp, the try state -1, the handler and the link to the
; previous registration, registered at fs:[0], with ebp pointing at the saved
; ebp.
__EH_prolog PROC
    push -1
    push eax
    mov eax, DWORD PTR fs:[0]
    push eax
    mov eax, DWORD PTR [esp+12]
    mov DWORD PTR fs:[0], esp
    mov DWORD PTR [esp+12], ebp
    lea ebp, [esp+12]
    push eax
    ret
__EH_prolog ENDP

; type_info's scalar deleting destructor: type descriptors are never deleted,
; so it only answers the object.
??_Gtype_info@@UAEPAXI@Z PROC
    mov eax, ecx
    ret 4
??_Gtype_info@@UAEPAXI@Z ENDP

END
