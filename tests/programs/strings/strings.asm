; The inline string and memory loops of Visual C++ (strlen, strcat, memcpy,
; memset and memcmp compiled in line with /Oi), written by hand in the
; compiler's instruction sequences, which clang does not emit. Every function
; uses __cdecl and carries its C++ decorated name; the declarations are in
; strings.h.
.686
.model flat

; mov ebp, esp and xor reg, reg in Visual C++'s encoding (8B EC, 33 C0, where
; an assembler writes 89 E5, 31 C0).
MOV_EBP_ESP MACRO
    DB 8Bh, 0ECh
ENDM
XOR_EAX_EAX MACRO
    DB 33h, 0C0h
ENDM
XOR_EDX_EDX MACRO
    DB 33h, 0D2h
ENDM

EXTERN ?ShowLength@@YAXI@Z:PROC

PUBLIC ?TextLength@@YAIPBD@Z
PUBLIC ?TextSize@@YAIPBD@Z
PUBLIC ?ReportLength@@YAXPBD@Z
PUBLIC ?CopyBlock@@YAXPAXPBXI@Z
PUBLIC ?CopyQuad@@YAXPAHPBH@Z
PUBLIC ?ClearRecord@@YAXPAD@Z
PUBLIC ?ZeroBlock@@YAXPAXI@Z
PUBLIC ?AppendText@@YAXPADPBD@Z
PUBLIC ?CompareBlocks@@YAHPBX0I@Z
PUBLIC ?TextCells@@YAIPBD@Z
PUBLIC ?SameBlocks@@YA_NPBX0I@Z

.code

    ALIGN 16
; unsigned TextLength(const char* text): strlen(text), without a frame.
?TextLength@@YAIPBD@Z PROC
    push edi
    mov edi, DWORD PTR [esp+8]
    or ecx, -1
    XOR_EAX_EAX
    repne scasb
    not ecx
    dec ecx
    mov eax, ecx
    pop edi
    ret
?TextLength@@YAIPBD@Z ENDP

    ALIGN 16
; unsigned TextSize(const char* text): strlen(text) + 1, the scan without its
; final dec ecx.
?TextSize@@YAIPBD@Z PROC
    push ebp
    MOV_EBP_ESP
    push edi
    mov edi, DWORD PTR [ebp+8]
    or ecx, -1
    XOR_EAX_EAX
    repne scasb
    not ecx
    mov eax, ecx
    pop edi
    pop ebp
    ret
?TextSize@@YAIPBD@Z ENDP

    ALIGN 16
; void ReportLength(const char* text): ShowLength(strlen(text)), the length
; pushed straight from ecx.
?ReportLength@@YAXPBD@Z PROC
    push ebp
    MOV_EBP_ESP
    push edi
    mov edi, DWORD PTR [ebp+8]
    or ecx, -1
    XOR_EAX_EAX
    repne scasb
    not ecx
    dec ecx
    push ecx
    call ?ShowLength@@YAXI@Z
    add esp, 4
    pop edi
    pop ebp
    ret
?ReportLength@@YAXPBD@Z ENDP

    ALIGN 16
; void CopyBlock(void* target, const void* source, unsigned bytes):
; memcpy(target, source, bytes), dwords first and the last bytes after.
?CopyBlock@@YAXPAXPBXI@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov ecx, DWORD PTR [ebp+16]
    mov esi, DWORD PTR [ebp+12]
    mov eax, ecx
    mov edi, DWORD PTR [ebp+8]
    shr ecx, 2
    rep movsd
    mov ecx, eax
    and ecx, 3
    rep movsb
    pop edi
    pop esi
    pop ebp
    ret
?CopyBlock@@YAXPAXPBXI@Z ENDP

    ALIGN 16
; void CopyQuad(int* target, const int* source): memcpy of 16 bytes, a known
; count of dwords.
?CopyQuad@@YAXPAHPBH@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov esi, DWORD PTR [ebp+12]
    mov edi, DWORD PTR [ebp+8]
    mov ecx, 4
    rep movsd
    pop edi
    pop esi
    pop ebp
    ret
?CopyQuad@@YAXPAHPBH@Z ENDP

    ALIGN 16
; void ClearRecord(char* record): memset(record, 0, 103), 25 dwords and the
; last three bytes with stosw and stosb.
?ClearRecord@@YAXPAD@Z PROC
    push ebp
    MOV_EBP_ESP
    push edi
    mov edi, DWORD PTR [ebp+8]
    mov ecx, 25
    XOR_EAX_EAX
    rep stosd
    stosw
    stosb
    pop edi
    pop ebp
    ret
?ClearRecord@@YAXPAD@Z ENDP

    ALIGN 16
; void ZeroBlock(void* target, unsigned bytes): memset(target, 0, bytes),
; dwords first and the last bytes after.
?ZeroBlock@@YAXPAXI@Z PROC
    push ebp
    MOV_EBP_ESP
    push edi
    mov ecx, DWORD PTR [ebp+12]
    XOR_EAX_EAX
    mov edx, ecx
    mov edi, DWORD PTR [ebp+8]
    shr ecx, 2
    rep stosd
    mov ecx, edx
    and ecx, 3
    rep stosb
    pop edi
    pop ebp
    ret
?ZeroBlock@@YAXPAXI@Z ENDP

    ALIGN 16
; void AppendText(char* target, const char* source): strcat(target, source).
; The source's length with its terminator, edi moved back to the source,
; the end of the target found, and the source copied there.
?AppendText@@YAXPADPBD@Z PROC
    push ebp
    MOV_EBP_ESP
    push ebx
    push esi
    push edi
    mov edi, DWORD PTR [ebp+12]
    or ecx, -1
    XOR_EAX_EAX
    repne scasb
    not ecx
    sub edi, ecx
    mov esi, edi
    mov ebx, ecx
    mov edi, DWORD PTR [ebp+8]
    or ecx, -1
    repne scasb
    mov ecx, ebx
    dec edi
    shr ecx, 2
    rep movsd
    mov ecx, ebx
    and ecx, 3
    rep movsb
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
?AppendText@@YAXPADPBD@Z ENDP

    ALIGN 16
; int CompareBlocks(const void* first, const void* second, unsigned bytes):
; memcmp(first, second, bytes); edx stays 0 for equal blocks, else sbb makes
; it -1 or 1.
?CompareBlocks@@YAHPBX0I@Z PROC
    push ebp
    MOV_EBP_ESP
    push esi
    push edi
    mov esi, DWORD PTR [ebp+8]
    mov edi, DWORD PTR [ebp+12]
    mov ecx, DWORD PTR [ebp+16]
    XOR_EDX_EDX
    repe cmpsb
    je SHORT CompareBlocks_done
    sbb edx, edx
    sbb edx, -1
CompareBlocks_done:
    mov eax, edx
    pop edi
    pop esi
    pop ebp
    ret
?CompareBlocks@@YAHPBX0I@Z ENDP

    ALIGN 16
; unsigned TextCells(const char* text): (strlen(text) + 1) * 2, the length
; with its terminator doubled.
?TextCells@@YAIPBD@Z PROC
    push edi
    mov edi, DWORD PTR [esp+8]
    or ecx, -1
    XOR_EAX_EAX
    repne scasb
    not ecx
    shl ecx, 1
    mov eax, ecx
    pop edi
    ret
?TextCells@@YAIPBD@Z ENDP

    ALIGN 16
; bool SameBlocks(const void* first, const void* second, unsigned bytes):
; memcmp(first, second, bytes) == 0.
?SameBlocks@@YA_NPBX0I@Z PROC
    push esi
    push edi
    mov esi, DWORD PTR [esp+12]
    mov edi, DWORD PTR [esp+16]
    mov ecx, DWORD PTR [esp+20]
    XOR_EDX_EDX
    repe cmpsb
    je SHORT SameBlocks_compared
    sbb edx, edx
    sbb edx, -1
SameBlocks_compared:
    XOR_EAX_EAX
    test edx, edx
    sete al
    pop edi
    pop esi
    ret
?SameBlocks@@YA_NPBX0I@Z ENDP

END
