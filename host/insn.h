// The decoded instruction record of the host.
//
// `ua_ana0(ea)` decodes the instruction at an address of the current database
// into the global `cmd`. The record follows the host's conventions:
//
// - `itype` is a kind of host/itype.h; `size` the length in bytes;
//   `auxpref` has 2 for rep/repe, 4 for repne (and 1 for lock); `segpref` is
//   the segment override prefix byte (0x64 for fs) or 0.
// - Up to six operands, the visible ones in assembler order, except that
//   `div`/`idiv` list the accumulator first, x87 loads, stores, compares and
//   arithmetic list st0 first, and string instructions list their two element
//   operands with the element-size operand second (`rep stosd` has es:[edi]
//   then eax, `repne scasb` al then es:[edi]).
// - Register numbers (`reg`, `phrase`): 0..7 the 16- and 32-bit registers in
//   encoding order (ax/eax, cx/ecx, dx/edx, bx/ebx, sp/esp, bp/ebp, si/esi,
//   di/edi; `dtyp` tells the width), 16..23 al, cl, dl, bl, ah, ch, dh, bh,
//   29..34 es, cs, ss, ds, fs, gs. x87, MMX, XMM, control, debug and test
//   registers have their own operand types and are numbered from 0.
// - Memory: `o_mem` for an absolute address (also with a SIB byte and no
//   base, as in `jmp [table+eax*4]`), `o_phrase` for a base register without
//   displacement, `o_displ` with one (an encoded displacement of 0 counts).
//   `phrase` is the base register 0..7; `addr` the absolute address or the
//   displacement sign-extended to 32 bits; `specflag1` is 1 with a SIB byte
//   and `specflag2` the SIB byte; the high half of `specval` is the segment
//   register in the numbering above (fs is 33), the default segment when the
//   instruction has no override. (16-bit addressing, which 32-bit programs
//   do not use, keeps only its base register.)
// - Immediates (`o_imm`): `value` sign-extended to the operand size. Direct
//   branch targets are `o_near` (`addr` the target) or `o_far` (`addr` the
//   offset, `value` the selector); register-indirect branches are `o_reg`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Operand types.
enum : uint8_t {
    o_void = 0,
    o_reg = 1,
    o_mem = 2,
    o_phrase = 3,
    o_displ = 4,
    o_imm = 5,
    o_far = 6,
    o_near = 7,
    o_trreg = 8,
    o_dbreg = 9,
    o_crreg = 10,
    o_fpreg = 11,
    o_mmxreg = 12,
    o_xmmreg = 13,
};

// Operand data widths. Codes 0..8 are the widths the decompiler knows by
// name; the others are sizes it never asks about.
enum : uint8_t {
    dt_byte = 0,
    dt_word = 1,
    dt_dword = 2,
    dt_float = 3,
    dt_double = 4,
    dt_tbyte = 5,
    dt_packreal = 6,
    dt_qword = 7,
    dt_byte16 = 8,
    dt_fword = 9,   // far pointer, 6 bytes
    dt_byte32 = 10,
    dt_byte64 = 11,
    dt_other = 15,  // memory blocks of other sizes (x87 environment, fxsave area)
};

// Program numbers of the segment registers as `specval` carries them.
enum : uint16_t {
    R_es = 29,
    R_cs = 30,
    R_ss = 31,
    R_ds = 32,
    R_fs = 33,
    R_gs = 34,
};

// Operand flag: the operand is shown in the assembler text.
constexpr uint8_t OF_SHOW = 0x08;

// Prefix bits of `auxpref`.
constexpr uint16_t aux_lock = 1;
constexpr uint16_t aux_rep = 2;
constexpr uint16_t aux_repne = 4;

constexpr int kMaxOperands = 6;

struct op_t {
    uint8_t n = 0;        // position among the operands
    uint8_t type = o_void;
    uint8_t offb = 0;     // offset of the displacement or immediate in the instruction, 0 when none
    uint8_t offo = 0;     // not used on x86
    uint8_t flags = 0;
    uint8_t dtyp = dt_byte;
    union {
        uint16_t reg = 0;
        uint16_t phrase;
    };
    uint32_t value = 0;
    uint32_t addr = 0;
    uint32_t specval = 0;
    uint8_t specflag1 = 0;
    uint8_t specflag2 = 0;
    uint8_t specflag3 = 0;
    uint8_t specflag4 = 0;

    // Segment register of a memory or branch operand (high half of specval).
    uint16_t segreg() const { return uint16_t(specval >> 16); }
};

struct insn_t {
    uint32_t cs = 0;
    uint32_t ip = 0;
    uint32_t ea = 0;
    uint16_t itype = 0;
    uint16_t size = 0;
    uint16_t auxpref = 0;
    uint8_t segpref = 0;
    uint8_t insnpref = 0;
    op_t Operands[kMaxOperands];
    uint8_t flags = 0;

    // Number of leading operands whose type is not o_void.
    int OperandCount() const;
};

// The instruction that ua_ana0 (and ua_code) decoded last.
extern insn_t cmd;

// Decodes the instruction at an address of the current database into `cmd`.
// Answers its length, or 0 (with `cmd` cleared) when no instruction decodes
// there or the address lies outside every segment.
int ua_ana0(uint32_t ea);

}  // namespace host
