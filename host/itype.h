// Instruction kinds of the host's x86 decoder.
//
// Every decoded instruction carries an `itype`. The numbers the decompiler
// relies on are fixed here; the conditional jumps and the x87 instructions
// live in two reserved ranges (53..89 and 257..340) that the class tests
// below answer from. Kinds without a fixed number lie outside both ranges:
// a few merged families from kFirstOwnItype on, and every other instruction
// the decoder knows at kDecoderItypeBase plus the decoder's own mnemonic
// number.
//
// One kind stands for every spelling of an instruction: `je` is `jz`,
// `jae`/`jnc` is `jnb`, `sete` is `setz`, `movsb`/`movsw`/`movsd` are `movs`,
// and both the short and the near direct `jmp` are `jmp`.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

enum : uint16_t {
    I_null = 0,

    I_adc = 5,
    I_add = 6,
    I_and = 7,
    I_call = 16,    // direct near or far call
    I_callfi = 17,  // far call through memory
    I_callni = 18,  // near call through a register or memory
    I_cld = 23,
    I_cmp = 27,
    I_cmps = 28,
    I_cdq = 30,
    I_dec = 34,
    I_div = 35,
    I_idiv = 41,
    I_imul = 42,
    I_inc = 44,
    I_int3 = 48,

    // Jumps: 53..89.
    I_ja = 53,
    I_jcxz = 54,
    I_jb = 55,
    I_jbe = 56,
    I_jecxz = 57,
    I_jno = 58,
    I_jnp = 59,
    I_jo = 60,
    I_jp = 61,
    I_jg = 62,
    I_jge = 63,
    I_jl = 64,
    I_jle = 65,
    I_jnb = 68,
    I_jns = 78,
    I_jnz = 79,
    I_js = 84,
    I_jz = 85,
    I_jmp = 86,       // direct jump, short or near (and direct far)
    I_jmpfi = 87,     // far jump through memory
    I_jmpni = 88,     // near jump through a register or memory
    I_jmpshort = 89,  // never produced: short jumps are I_jmp

    I_lea = 92,
    I_leave = 94,
    I_mov = 122,
    I_movs = 124,
    I_movsx = 125,
    I_movzx = 126,
    I_mul = 127,
    I_neg = 128,
    I_nop = 129,
    I_not = 130,
    I_or = 131,
    I_pop = 134,
    I_push = 143,
    I_retn = 159,
    I_retf = 160,
    I_sar = 163,
    I_shl = 164,
    I_shr = 165,
    I_sbb = 166,
    I_scas = 167,
    I_setl = 176,
    I_setle = 177,
    I_setnl = 186,
    I_setnle = 187,
    I_setnz = 191,
    I_seto = 192,
    I_setz = 197,
    I_stos = 207,
    I_sub = 209,
    I_test = 210,
    I_xor = 216,

    // x87: 257..340.
    I_f2xm1 = 257,
    I_fld = 258,
    I_fst = 259,
    I_fstp = 260,
    I_fxch = 261,
    I_fild = 262,
    I_fabs = 263,
    I_fistp = 264,
    I_fbld = 265,
    I_fbstp = 266,
    I_fadd = 267,
    I_faddp = 268,
    I_fiadd = 269,
    I_fsub = 270,
    I_fsubp = 271,
    I_fcom = 272,
    I_fsubr = 273,
    I_fcos = 274,
    I_fdecstp = 275,
    I_fmul = 276,
    I_fmulp = 277,
    I_fimul = 278,
    I_fdiv = 279,
    I_fdivp = 280,
    I_fidiv = 281,
    I_fdivr = 282,
    I_fdivrp = 283,
    I_ffree = 284,
    I_ficom = 285,
    I_ficomp = 286,
    I_fidivr = 287,
    I_fincstp = 288,
    I_fist = 289,
    I_fisub = 290,
    I_fchs = 291,
    I_fisubr = 292,
    I_fcomp = 293,
    I_fcompp = 294,
    I_fld1 = 295,
    I_fldcw = 296,
    I_fldenv = 297,
    I_fldl2e = 298,
    I_fldl2t = 299,
    I_fldlg2 = 300,
    I_fldln2 = 301,
    I_fldpi = 302,
    I_fldz = 303,
    I_fnclex = 304,
    I_fndisi = 305,
    I_fneni = 306,
    I_fninit = 307,
    I_fnop = 308,
    I_fnsave = 309,
    I_fnstcw = 310,
    I_fnstenv = 311,
    I_fpatan = 312,
    I_fprem = 313,
    I_fprem1 = 314,
    I_fptan = 315,
    I_frndint = 316,
    I_frstor = 317,
    I_fnstsw = 318,
    I_fscale = 319,
    I_fsetpm = 320,
    I_fsin = 321,
    I_fsincos = 322,
    I_fsqrt = 323,
    I_fsubrp = 324,
    I_ftst = 325,
    I_fucom = 326,
    I_fucomp = 327,
    I_fucompp = 328,
    I_fxam = 329,
    I_fxtract = 330,
    I_fyl2x = 331,
    I_fyl2xp1 = 332,

    // Merged families without a fixed number.
    I_lods = 400,
    I_ins = 401,
    I_outs = 402,
};

constexpr uint16_t kFirstJumpItype = 53;
constexpr uint16_t kLastJumpItype = 89;
constexpr uint16_t kFirstFpuItype = 257;
constexpr uint16_t kLastFpuItype = 340;
constexpr uint16_t kFirstOwnItype = 400;
// Instructions without a kind of their own: this base plus the decoder's
// mnemonic number.
constexpr uint16_t kDecoderItypeBase = 1000;

// The jump class: ja .. jmpshort, jcxz, jecxz, jmp, jmpfi and jmpni.
constexpr bool IsJumpItype(uint16_t itype) {
    return itype >= kFirstJumpItype && itype <= kLastJumpItype;
}
// The x87 class (the 8087 to 387 instruction set).
constexpr bool IsFpuItype(uint16_t itype) {
    return itype >= kFirstFpuItype && itype <= kLastFpuItype;
}

// The host's mnemonic text of a kind ("retn", "jz", "movs", "jmpni", ...);
// "" for a number that is no kind.
const char* InsnMnemonic(uint16_t itype);

}  // namespace host
