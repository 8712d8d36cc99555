; Arrays of objects built and destroyed the way Visual C++ does it: the
; caller passes the array, the element size, the count and the constructor
; (or destructor) to the compiler's iterator routines. clang builds such
; arrays with loops of its own, so the callers and the routines are written
; here. The arrays are raw storage without debug information.
.686
.model flat

MOV_EBP_ESP MACRO
    DB 8Bh, 0ECh
ENDM
PUSH_OFFSET MACRO target
    DB 68h
    DD target
ENDM

EXTERN ??0Cell@@QAE@XZ:PROC
EXTERN ??1Cell@@QAE@XZ:PROC

PUBLIC ??_H@YGXPAXIHP6EPAX0@Z@Z
PUBLIC ??_M@YGXPAXIHP6EXPAX@Z@Z
PUBLIC ??0Ghost@@QAE@XZ
PUBLIC ?BuildCells@@YAXXZ
PUBLIC ?BuildGhosts@@YAXXZ
PUBLIC ?DestroyCells@@YAXXZ
PUBLIC _gCellStore
PUBLIC _gGhostStore

.data

_gCellStore DD 8 DUP (0)
_gGhostStore DD 6 DUP (0)

.code

; `vector constructor iterator'(array, size, count, constructor)
??_H@YGXPAXIHP6EPAX0@Z@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov esi, DWORD PTR [ebp+8]
    mov edi, DWORD PTR [ebp+16]
VectorConstruct_next:
    dec edi
    js SHORT VectorConstruct_done
    mov ecx, esi
    call DWORD PTR [ebp+20]
    add esi, DWORD PTR [ebp+12]
    jmp SHORT VectorConstruct_next
VectorConstruct_done:
    pop edi
    pop esi
    pop ebp
    ret 16
??_H@YGXPAXIHP6EPAX0@Z@Z ENDP

    ALIGN 16
; `eh vector destructor iterator'(array, size, count, destructor): from the
; last element back to the first.
??_M@YGXPAXIHP6EXPAX@Z@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov edi, DWORD PTR [ebp+16]
    mov esi, DWORD PTR [ebp+12]
    imul esi, edi
    add esi, DWORD PTR [ebp+8]
VectorDestroy_next:
    dec edi
    js SHORT VectorDestroy_done
    sub esi, DWORD PTR [ebp+12]
    mov ecx, esi
    call DWORD PTR [ebp+20]
    jmp SHORT VectorDestroy_next
VectorDestroy_done:
    pop edi
    pop esi
    pop ebp
    ret 16
??_M@YGXPAXIHP6EXPAX@Z@Z ENDP

    ALIGN 16
; Ghost::Ghost(): a class the debug information does not describe.
??0Ghost@@QAE@XZ PROC
    mov eax, ecx
    ret
??0Ghost@@QAE@XZ ENDP

    ALIGN 16
; void BuildCells(): Cell gCellStore[4] constructed.
?BuildCells@@YAXXZ PROC
    push ebp
    MOV_EBP_ESP
    PUSH_OFFSET ??0Cell@@QAE@XZ
    push 4
    push 8
    PUSH_OFFSET _gCellStore
    call ??_H@YGXPAXIHP6EPAX0@Z@Z
    pop ebp
    ret
?BuildCells@@YAXXZ ENDP

    ALIGN 16
; void BuildGhosts(): three Ghost objects of eight bytes constructed.
?BuildGhosts@@YAXXZ PROC
    push ebp
    MOV_EBP_ESP
    PUSH_OFFSET ??0Ghost@@QAE@XZ
    push 3
    push 8
    PUSH_OFFSET _gGhostStore
    call ??_H@YGXPAXIHP6EPAX0@Z@Z
    pop ebp
    ret
?BuildGhosts@@YAXXZ ENDP

    ALIGN 16
; void DestroyCells(): gCellStore destroyed.
?DestroyCells@@YAXXZ PROC
    push ebp
    MOV_EBP_ESP
    PUSH_OFFSET ??1Cell@@QAE@XZ
    push 4
    push 8
    PUSH_OFFSET _gCellStore
    call ??_M@YGXPAXIHP6EXPAX@Z@Z
    pop ebp
    ret
?DestroyCells@@YAXXZ ENDP

END
