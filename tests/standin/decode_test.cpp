// The decoder's record conventions: kinds, operand types, widths, register
// and segment numbers, sign extension, SIB bytes, implicit operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/out_real.h"
#include "standin/insn.h"
#include "standin/itype.h"

using namespace host;

namespace {

// Every case is decoded at this address, so each relative branch target is written as an offset
// from it.
constexpr uint32_t kAt = 0x401000;

// One expected operand. ExpectOperand compares only the fields that matter for its type, so unused
// fields stay zero. Brace initialisers fill the fields in declaration order, which the helpers
// below rely on.
struct Op {
    uint8_t type = o_void;
    uint8_t dtyp = 0;
    uint16_t reg = 0;      // register, x87 register or base register
    uint32_t value = 0;    // immediate, far selector
    uint32_t addr = 0;     // address, displacement or target
    uint16_t segment = 0;  // segment register of memory and branch operands
    uint8_t sib = 0;       // SIB byte, 0 without one
};

// R sets only reg. Imm skips reg to set value. The memory helpers skip value to set addr, the
// segment register and an optional SIB byte. An x87 register is always dt_tbyte.
Op R(uint16_t reg, uint8_t dtyp) { return {o_reg, dtyp, reg}; }
Op ST(uint16_t i) { return {o_fpreg, dt_tbyte, i}; }
Op Imm(uint32_t value, uint8_t dtyp) { return {o_imm, dtyp, 0, value}; }
Op Mem(uint32_t addr, uint8_t dtyp, uint16_t seg, uint8_t sib = 0) { return {o_mem, dtyp, 0, 0, addr, seg, sib}; }
Op Phrase(uint16_t base, uint8_t dtyp, uint16_t seg, uint8_t sib = 0) { return {o_phrase, dtyp, base, 0, 0, seg, sib}; }
Op Displ(uint16_t base, uint32_t disp, uint8_t dtyp, uint16_t seg, uint8_t sib = 0) {
    return {o_displ, dtyp, base, 0, disp, seg, sib};
}
// A direct branch target is a 32-bit near address tied to cs.
Op Near(uint32_t target) { return {o_near, dt_dword, 0, 0, target, R_cs}; }

// Register numbers.
enum : uint16_t { AX = 0, CX, DX, BX, SP, BP, SI, DI, AL = 16, CL, DL, BL, AH };

// One decoding expectation. It holds display text for trace messages, the exact bytes, the kind
// and the operands in order. It also holds the expected rep/lock flags and segment-prefix byte,
// both 0 when the instruction has none.
struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
    uint16_t itype;
    std::vector<Op> ops;
    uint16_t auxpref = 0;
    uint8_t segpref = 0;
};

// Built once in a function-local static and shared by every test. Memory through ebp or esp
// defaults to ss, other bases to ds, and string destinations through edi to es.
const std::vector<Case>& Cases() {
    // Branch targets count from the end of the instruction. "jmp short $" is EB FE, -2 from kAt+2,
    // giving kAt. "jne near" is six bytes with displacement 0x10, giving kAt+0x16. Immediates
    // widen with sign to the operand size, so push's FF becomes 0xFFFFFFFF and 66 83 E0 F0 gives
    // the word 0xFFF0. A rep or lock prefix goes to auxpref, and a segment override byte goes to
    // segpref.
    static const std::vector<Case> cases = {
        // Immediates are sign-extended to the operand size.
        {"add esp, -8", {0x83, 0xC4, 0xF8}, I_add, {R(SP, dt_dword), Imm(0xFFFFFFF8, dt_dword)}},
        {"push -1", {0x6A, 0xFF}, I_push, {Imm(0xFFFFFFFF, dt_dword)}},
        {"and ax, 0FFF0h", {0x66, 0x83, 0xE0, 0xF0}, I_and, {R(AX, dt_word), Imm(0xFFF0, dt_word)}},
        {"cmp byte ptr [eax+7Fh], -1", {0x80, 0x78, 0x7F, 0xFF}, I_cmp,
         {Displ(AX, 0x7F, dt_byte, R_ds), Imm(0xFF, dt_byte)}},
        {"mov ah, 1", {0xB4, 0x01}, I_mov, {R(AH, dt_byte), Imm(1, dt_byte)}},
        {"shl eax, 1", {0xD1, 0xE0}, I_shl, {R(AX, dt_dword), Imm(1, dt_byte)}},
        {"sar eax, 2", {0xC1, 0xF8, 0x02}, I_sar, {R(AX, dt_dword), Imm(2, dt_byte)}},
        {"imul eax, ecx, 10h", {0x6B, 0xC1, 0x10}, I_imul, {R(AX, dt_dword), R(CX, dt_dword), Imm(0x10, dt_dword)}},

        // Memory forms, displacements, SIB bytes and default segments.
        {"mov bl, [esi]", {0x8A, 0x1E}, I_mov, {R(BL, dt_byte), Phrase(SI, dt_byte, R_ds)}},
        {"mov eax, [ecx]", {0x8B, 0x01}, I_mov, {R(AX, dt_dword), Phrase(CX, dt_dword, R_ds)}},
        {"mov eax, [ebp-4]", {0x8B, 0x45, 0xFC}, I_mov, {R(AX, dt_dword), Displ(BP, 0xFFFFFFFC, dt_dword, R_ss)}},
        {"mov eax, [ebp+0]", {0x8B, 0x45, 0x00}, I_mov, {R(AX, dt_dword), Displ(BP, 0, dt_dword, R_ss)}},
        {"mov eax, [esp]", {0x8B, 0x04, 0x24}, I_mov, {R(AX, dt_dword), Phrase(SP, dt_dword, R_ss, 0x24)}},
        {"mov eax, [esp+8]", {0x8B, 0x44, 0x24, 0x08}, I_mov, {R(AX, dt_dword), Displ(SP, 8, dt_dword, R_ss, 0x24)}},
        {"mov ecx, [eax+ecx*4+10h]", {0x8B, 0x4C, 0x88, 0x10}, I_mov,
         {R(CX, dt_dword), Displ(AX, 0x10, dt_dword, R_ds, 0x88)}},
        {"mov eax, [401000h]", {0xA1, 0x00, 0x10, 0x40, 0x00}, I_mov, {R(AX, dt_dword), Mem(0x401000, dt_dword, R_ds)}},
        {"mov eax, fs:[0]", {0x64, 0xA1, 0, 0, 0, 0}, I_mov, {R(AX, dt_dword), Mem(0, dt_dword, R_fs)}, 0, 0x64},
        {"mov fs:[0], esp", {0x64, 0x89, 0x25, 0, 0, 0, 0}, I_mov, {Mem(0, dt_dword, R_fs), R(SP, dt_dword)}, 0, 0x64},
        {"lea eax, [ecx*4]", {0x8D, 0x04, 0x8D, 0, 0, 0, 0}, I_lea, {R(AX, dt_dword), Mem(0, dt_dword, R_ds, 0x8D)}},
        {"mov ax, [ecx]", {0x66, 0x8B, 0x01}, I_mov, {R(AX, dt_word), Phrase(CX, dt_word, R_ds)}},
        {"movzx eax, byte ptr [ecx]", {0x0F, 0xB6, 0x01}, I_movzx, {R(AX, dt_dword), Phrase(CX, dt_byte, R_ds)}},
        {"movsx eax, word ptr [ecx]", {0x0F, 0xBF, 0x01}, I_movsx, {R(AX, dt_dword), Phrase(CX, dt_word, R_ds)}},
        {"push fs", {0x0F, 0xA0}, I_push, {R(R_fs, dt_word)}},
        {"push dword ptr [ebp+8]", {0xFF, 0x75, 0x08}, I_push, {Displ(BP, 8, dt_dword, R_ss)}},

        // Branches: direct targets, indirect forms, far forms.
        {"jmp short $", {0xEB, 0xFE}, I_jmp, {Near(kAt)}},
        {"jmp near $+5", {0xE9, 0, 0, 0, 0}, I_jmp, {Near(kAt + 5)}},
        {"jmp near backwards", {0xE9, 0xF6, 0xFF, 0xFF, 0xFF}, I_jmp, {Near(kAt - 5)}},
        {"jmp [eax*4+401000h]", {0xFF, 0x24, 0x85, 0x00, 0x10, 0x40, 0x00}, I_jmpni,
         {Mem(0x401000, dt_dword, R_ds, 0x85)}},
        {"jmp eax", {0xFF, 0xE0}, I_jmpni, {R(AX, dt_dword)}},
        {"jmp dword ptr [ecx]", {0xFF, 0x21}, I_jmpni, {Phrase(CX, dt_dword, R_ds)}},
        {"jmp fword ptr [401000h]", {0xFF, 0x2D, 0x00, 0x10, 0x40, 0x00}, I_jmpfi, {Mem(0x401000, dt_fword, R_ds)}},
        {"jmp far 8:401000h", {0xEA, 0x00, 0x10, 0x40, 0x00, 0x08, 0x00}, I_jmp,
         {{o_far, dt_dword, 0, 8, 0x401000, R_cs}}},
        {"call $+5", {0xE8, 0, 0, 0, 0}, I_call, {Near(kAt + 5)}},
        {"call [ecx+8]", {0xFF, 0x51, 0x08}, I_callni, {Displ(CX, 8, dt_dword, R_ds)}},
        {"call ds:[402004h]", {0xFF, 0x15, 0x04, 0x20, 0x40, 0x00}, I_callni, {Mem(0x402004, dt_dword, R_ds)}},
        {"call esi", {0xFF, 0xD6}, I_callni, {R(SI, dt_dword)}},
        {"je", {0x74, 0x02}, I_jz, {Near(kAt + 4)}},
        {"jne near", {0x0F, 0x85, 0x10, 0, 0, 0}, I_jnz, {Near(kAt + 0x16)}},
        {"jae", {0x73, 0x02}, I_jnb, {Near(kAt + 4)}},
        {"jb", {0x72, 0x02}, I_jb, {Near(kAt + 4)}},
        {"jbe", {0x76, 0x02}, I_jbe, {Near(kAt + 4)}},
        {"ja", {0x77, 0x02}, I_ja, {Near(kAt + 4)}},
        {"jl", {0x7C, 0x02}, I_jl, {Near(kAt + 4)}},
        {"jge", {0x7D, 0x02}, I_jge, {Near(kAt + 4)}},
        {"jle", {0x7E, 0x02}, I_jle, {Near(kAt + 4)}},
        {"jg", {0x7F, 0x02}, I_jg, {Near(kAt + 4)}},
        {"js", {0x78, 0x02}, I_js, {Near(kAt + 4)}},
        {"jns", {0x79, 0x02}, I_jns, {Near(kAt + 4)}},
        {"jecxz", {0xE3, 0x02}, I_jecxz, {Near(kAt + 4)}},
        {"retn", {0xC3}, I_retn, {}},
        {"retn 8", {0xC2, 0x08, 0x00}, I_retn, {Imm(8, dt_word)}},
        {"retf", {0xCB}, I_retf, {}},

        {"sete al", {0x0F, 0x94, 0xC0}, I_setz, {R(AL, dt_byte)}},
        {"setne al", {0x0F, 0x95, 0xC0}, I_setnz, {R(AL, dt_byte)}},
        {"setl al", {0x0F, 0x9C, 0xC0}, I_setl, {R(AL, dt_byte)}},
        {"setle al", {0x0F, 0x9E, 0xC0}, I_setle, {R(AL, dt_byte)}},
        {"setge al", {0x0F, 0x9D, 0xC0}, I_setnl, {R(AL, dt_byte)}},
        {"setg al", {0x0F, 0x9F, 0xC0}, I_setnle, {R(AL, dt_byte)}},
        {"seto al", {0x0F, 0x90, 0xC0}, I_seto, {R(AL, dt_byte)}},

        // div and idiv name the accumulator first; mul does not.
        {"div ecx", {0xF7, 0xF1}, I_div, {R(AX, dt_dword), R(CX, dt_dword)}},
        {"idiv dword ptr [ebp+8]", {0xF7, 0x7D, 0x08}, I_idiv, {R(AX, dt_dword), Displ(BP, 8, dt_dword, R_ss)}},
        {"div cx", {0x66, 0xF7, 0xF1}, I_div, {R(AX, dt_word), R(CX, dt_word)}},
        {"mul ecx", {0xF7, 0xE1}, I_mul, {R(CX, dt_dword)}},

        // x87: st0 first, float/double/tbyte for real operands, integer widths
        // for the integer forms.
        {"fld dword ptr [ebp+8]", {0xD9, 0x45, 0x08}, I_fld, {ST(0), Displ(BP, 8, dt_float, R_ss)}},
        {"fld qword ptr [ebp+8]", {0xDD, 0x45, 0x08}, I_fld, {ST(0), Displ(BP, 8, dt_double, R_ss)}},
        {"fld tbyte ptr [ebp+8]", {0xDB, 0x6D, 0x08}, I_fld, {ST(0), Displ(BP, 8, dt_tbyte, R_ss)}},
        {"fld st(1)", {0xD9, 0xC1}, I_fld, {ST(0), ST(1)}},
        {"fst dword ptr [eax]", {0xD9, 0x10}, I_fst, {ST(0), Phrase(AX, dt_float, R_ds)}},
        {"fstp qword ptr [esp]", {0xDD, 0x1C, 0x24}, I_fstp, {ST(0), Phrase(SP, dt_double, R_ss, 0x24)}},
        {"fstp st(1)", {0xDD, 0xD9}, I_fstp, {ST(0), ST(1)}},
        {"fild word ptr [ebp-2]", {0xDF, 0x45, 0xFE}, I_fild, {ST(0), Displ(BP, 0xFFFFFFFE, dt_word, R_ss)}},
        {"fild dword ptr [ebp-8]", {0xDB, 0x45, 0xF8}, I_fild, {ST(0), Displ(BP, 0xFFFFFFF8, dt_dword, R_ss)}},
        {"fild qword ptr [ebp-8]", {0xDF, 0x6D, 0xF8}, I_fild, {ST(0), Displ(BP, 0xFFFFFFF8, dt_qword, R_ss)}},
        {"fistp dword ptr [ebp-8]", {0xDB, 0x5D, 0xF8}, I_fistp, {ST(0), Displ(BP, 0xFFFFFFF8, dt_dword, R_ss)}},
        {"fistp qword ptr [ebp-8]", {0xDF, 0x7D, 0xF8}, I_fistp, {ST(0), Displ(BP, 0xFFFFFFF8, dt_qword, R_ss)}},
        {"fiadd dword ptr [ebp+8]", {0xDA, 0x45, 0x08}, I_fiadd, {ST(0), Displ(BP, 8, dt_dword, R_ss)}},
        {"fimul word ptr [ebp+8]", {0xDE, 0x4D, 0x08}, I_fimul, {ST(0), Displ(BP, 8, dt_word, R_ss)}},
        {"fadd dword ptr [ebp+8]", {0xD8, 0x45, 0x08}, I_fadd, {ST(0), Displ(BP, 8, dt_float, R_ss)}},
        {"fadd st, st(2)", {0xD8, 0xC2}, I_fadd, {ST(0), ST(2)}},
        {"fadd st(2), st", {0xDC, 0xC2}, I_fadd, {ST(2), ST(0)}},
        {"faddp st(1), st", {0xDE, 0xC1}, I_faddp, {ST(1), ST(0)}},
        {"fsubp st(1), st", {0xDE, 0xE9}, I_fsubp, {ST(1), ST(0)}},
        {"fmulp st(1), st", {0xDE, 0xC9}, I_fmulp, {ST(1), ST(0)}},
        {"fdivp st(1), st", {0xDE, 0xF9}, I_fdivp, {ST(1), ST(0)}},
        {"fsubr dword ptr [ebp+8]", {0xD8, 0x6D, 0x08}, I_fsubr, {ST(0), Displ(BP, 8, dt_float, R_ss)}},
        {"fdivr qword ptr [ebp+8]", {0xDC, 0x7D, 0x08}, I_fdivr, {ST(0), Displ(BP, 8, dt_double, R_ss)}},
        {"fxch st(1)", {0xD9, 0xC9}, I_fxch, {ST(0), ST(1)}},
        {"fcomp dword ptr [ebp+8]", {0xD8, 0x5D, 0x08}, I_fcomp, {ST(0), Displ(BP, 8, dt_float, R_ss)}},
        {"fcompp", {0xDE, 0xD9}, I_fcompp, {}},
        {"fchs", {0xD9, 0xE0}, I_fchs, {}},
        {"fnstsw ax", {0xDF, 0xE0}, I_fnstsw, {R(AX, dt_word)}},
        {"fnstsw [ebp-2]", {0xDD, 0x7D, 0xFE}, I_fnstsw, {Displ(BP, 0xFFFFFFFE, dt_word, R_ss)}},

        // String instructions: the element-size operand second.
        {"rep movsd", {0xF3, 0xA5}, I_movs, {Phrase(DI, dt_dword, R_es), Phrase(SI, dt_dword, R_ds)}, aux_rep},
        {"movsb", {0xA4}, I_movs, {Phrase(DI, dt_byte, R_es), Phrase(SI, dt_byte, R_ds)}},
        {"rep stosd", {0xF3, 0xAB}, I_stos, {Phrase(DI, dt_dword, R_es), R(AX, dt_dword)}, aux_rep},
        {"rep stosb", {0xF3, 0xAA}, I_stos, {Phrase(DI, dt_byte, R_es), R(AL, dt_byte)}, aux_rep},
        {"repne scasb", {0xF2, 0xAE}, I_scas, {R(AL, dt_byte), Phrase(DI, dt_byte, R_es)}, aux_repne},
        {"repe cmpsb", {0xF3, 0xA6}, I_cmps, {Phrase(SI, dt_byte, R_ds), Phrase(DI, dt_byte, R_es)}, aux_rep},
        {"cmpsd", {0xA7}, I_cmps, {Phrase(SI, dt_dword, R_ds), Phrase(DI, dt_dword, R_es)}},
        {"lodsb", {0xAC}, I_lods, {R(AL, dt_byte), Phrase(SI, dt_byte, R_ds)}},
        {"rep movsd es:[edi], fs:[esi]", {0x64, 0xF3, 0xA5}, I_movs,
         {Phrase(DI, dt_dword, R_es), Phrase(SI, dt_dword, R_fs)}, aux_rep, 0x64},
        {"movsd xmm0, qword ptr [ebp+8] (not a string move)", {0xF2, 0x0F, 0x10, 0x45, 0x08},
         CanonicalItype("movsd"), {{o_xmmreg, dt_byte16, 0}, Displ(BP, 8, dt_qword, R_ss)}},

        {"lock cmpxchg [esi], ecx", {0xF0, 0x0F, 0xB1, 0x0E}, CanonicalItype("cmpxchg"),
         {Phrase(SI, dt_dword, R_ds), R(CX, dt_dword)}, aux_lock},
        {"pop ecx", {0x59}, I_pop, {R(CX, dt_dword)}},
        {"int3", {0xCC}, I_int3, {}},
        {"nop", {0x90}, I_nop, {}},
        {"cdq", {0x99}, I_cdq, {}},
        {"leave", {0xC9}, I_leave, {}},
        {"cld", {0xFC}, I_cld, {}},
        {"adc eax, ecx", {0x13, 0xC1}, I_adc, {R(AX, dt_dword), R(CX, dt_dword)}},
        {"sbb eax, eax", {0x1B, 0xC0}, I_sbb, {R(AX, dt_dword), R(AX, dt_dword)}},
        {"neg eax", {0xF7, 0xD8}, I_neg, {R(AX, dt_dword)}},
        {"not eax", {0xF7, 0xD0}, I_not, {R(AX, dt_dword)}},
        {"xor eax, eax", {0x33, 0xC0}, I_xor, {R(AX, dt_dword), R(AX, dt_dword)}},
        {"test al, al", {0x84, 0xC0}, I_test, {R(AL, dt_byte), R(AL, dt_byte)}},
        {"inc eax", {0x40}, I_inc, {R(AX, dt_dword)}},
        {"dec ecx", {0x49}, I_dec, {R(CX, dt_dword)}},
        {"or eax, ecx", {0x0B, 0xC1}, I_or, {R(AX, dt_dword), R(CX, dt_dword)}},
        {"sub eax, ecx", {0x2B, 0xC1}, I_sub, {R(AX, dt_dword), R(CX, dt_dword)}},
        {"shr eax, cl", {0xD3, 0xE8}, I_shr, {R(AX, dt_dword), R(CL, dt_byte)}},
    };
    return cases;
}

// Checks one decoded operand against want, and SCOPED_TRACE tags every failure with the case text
// and operand index. The type is compared with ASSERT so a wrong type stops before type-specific
// fields are read. That ASSERT leaves only this function, so the caller's loop carries on with the
// next operand.
void ExpectOperand(const Case& c, int k, const Op& want, const op_t& got) {
    SCOPED_TRACE(testing::Message() << c.text << ", operand " << k);
    // Each operand must record its own position.
    EXPECT_EQ(got.n, k);
    ASSERT_EQ(got.type, want.type);
    EXPECT_EQ(got.dtyp, want.dtyp);
    switch (want.type) {
        case o_reg:
        case o_fpreg:
        case o_xmmreg:
            EXPECT_EQ(got.reg, want.reg);
            break;
        case o_imm:
            EXPECT_EQ(got.value, want.value);
            break;
        // A far operand keeps its selector in value and its offset in addr. It then shares the
        // near check of addr and segment register.
        case o_far:
            EXPECT_EQ(got.value, want.value);
            [[fallthrough]];
        case o_near:
            EXPECT_EQ(got.addr, want.addr);
            EXPECT_EQ(got.segreg(), want.segment);
            break;
        // Register-based memory forms keep the base register in phrase, then share the
        // direct-memory checks. specflag1 says whether a SIB byte was present and specflag2 holds
        // it, so esp-based forms such as "[esp+8]" must carry 0x24 there.
        case o_phrase:
        case o_displ:
            EXPECT_EQ(got.phrase, want.reg);
            [[fallthrough]];
        case o_mem:
            EXPECT_EQ(got.addr, want.addr);
            EXPECT_EQ(got.segreg(), want.segment);
            EXPECT_EQ(got.specflag1, want.sib != 0 ? 1 : 0);
            EXPECT_EQ(got.specflag2, want.sib);
            break;
    }
}

// Each case must consume exactly its bytes, so a case with extra trailing bytes fails on the
// length. The decoded record must also match ea, size, kind, prefixes and operands. On a kind
// mismatch both mnemonics are printed.
TEST(Decode, FollowsTheRecordConventions) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.text);
        insn_t insn;
        ASSERT_EQ(DecodeInstruction(c.bytes.data(), c.bytes.size(), kAt, &insn), int(c.bytes.size()));
        EXPECT_EQ(insn.ea, kAt);
        EXPECT_EQ(insn.size, c.bytes.size());
        EXPECT_EQ(insn.itype, c.itype) << InsnMnemonic(insn.itype) << " instead of " << InsnMnemonic(c.itype);
        EXPECT_EQ(insn.auxpref, c.auxpref);
        EXPECT_EQ(insn.segpref, c.segpref);
        // The operand count is asserted first so the loop never compares operands the decoder did
        // not fill.
        ASSERT_EQ(insn.OperandCount(), int(c.ops.size()));
        for (size_t k = 0; k < c.ops.size(); ++k) ExpectOperand(c, int(k), c.ops[k], insn.Operands[k]);
    }
}

// Byte strings the decoder must reject with 0: empty input, a truncated call, an undefined opcode,
// and fifteen 0x66 prefixes plus nop. The last is 16 bytes, one over the 15-byte limit of an x86
// instruction.
TEST(Decode, RefusesBytesThatAreNoInstruction) {
    const std::vector<std::vector<uint8_t>> cases = {
        {},                      // nothing
        {0xE8, 0x00, 0x00},      // call cut short
        {0xFF, 0xFF},            // undefined opcode
        {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},  // too long
    };
    for (const auto& bytes : cases) {
        insn_t insn;
        // Prefilled with I_mov so a failed decode is shown to reset the record to I_null, size 0
        // and no operands rather than leave old values.
        insn.itype = I_mov;
        EXPECT_EQ(DecodeInstruction(bytes.data(), bytes.size(), kAt, &insn), 0) << bytes.size();
        EXPECT_EQ(insn.itype, I_null);
        EXPECT_EQ(insn.size, 0);
        EXPECT_EQ(insn.OperandCount(), 0);
    }
}

// CanonicalItype maps every accepted spelling, in any letter case, to one kind, including
// condition-code aliases such as je/jz and jae/jnc/jnb. Unknown and empty names give I_null.
TEST(Kinds, EverySpellingHasOneCanonicalKind) {
    const std::pair<const char*, uint16_t> spellings[] = {
        {"je", I_jz},      {"JE", I_jz},        {"jz", I_jz},       {"jne", I_jnz},    {"jae", I_jnb},
        {"jnc", I_jnb},    {"jnb", I_jnb},      {"jc", I_jb},       {"jnae", I_jb},    {"jna", I_jbe},
        {"jnbe", I_ja},    {"jnl", I_jge},      {"jnle", I_jg},     {"jng", I_jle},    {"jnge", I_jl},
        {"sete", I_setz},  {"setne", I_setnz},  {"setge", I_setnl}, {"setg", I_setnle},
        {"ret", I_retn},   {"retn", I_retn},    {"retf", I_retf},   {"movsb", I_movs}, {"movsw", I_movs},
        {"stosd", I_stos}, {"stosb", I_stos},   {"scasb", I_scas},  {"cmpsb", I_cmps}, {"lodsd", I_lods},
        {"jmp", I_jmp},    {"jmpni", I_jmpni},  {"call", I_call},   {"sal", I_shl},    {"fld", I_fld},
        {"bogus", I_null}, {"", I_null},
    };
    for (const auto& [spelling, itype] : spellings) EXPECT_EQ(CanonicalItype(spelling), itype) << spelling;
    // These kinds have no named constants, so the test only requires both spellings to reach the
    // same nonzero kind.
    const std::pair<const char*, const char*> synonyms[] = {
        {"wait", "fwait"}, {"cmove", "cmovz"}, {"cmovae", "cmovnb"}, {"seta", "setnbe"}, {"xlatb", "xlat"},
    };
    for (const auto& [a, b] : synonyms) {
        EXPECT_NE(CanonicalItype(a), I_null) << a;
        EXPECT_EQ(CanonicalItype(a), CanonicalItype(b)) << a;
    }
}

// InsnMnemonic gives the host's own spelling, such as retn, jnb or setnz. It returns an empty
// string for I_null and for an unused kind such as 1.
TEST(Kinds, MnemonicTextsAreTheHostsAndNameOneKindEach) {
    const std::pair<uint16_t, const char*> texts[] = {
        {I_retn, "retn"}, {I_jz, "jz"},       {I_jnb, "jnb"},       {I_setnz, "setnz"}, {I_movs, "movs"},
        {I_stos, "stos"}, {I_scas, "scas"},   {I_cmps, "cmps"},     {I_jmpni, "jmpni"}, {I_jmpfi, "jmpfi"},
        {I_callni, "callni"}, {I_fnstsw, "fnstsw"}, {I_add, "add"}, {I_xor, "xor"},
    };
    for (const auto& [itype, text] : texts) EXPECT_STREQ(InsnMnemonic(itype), text);
    EXPECT_STREQ(InsnMnemonic(I_null), "");
    EXPECT_STREQ(InsnMnemonic(1), "");
    EXPECT_STREQ(InsnMnemonic(CanonicalItype("cpuid")), "cpuid");

    // Scans every nonzero 16-bit kind. Each one that has a name must map back to itself through
    // CanonicalItype, and more than 500 must have names.
    int kinds = 0;
    for (uint32_t itype = 1; itype < 0x10000; ++itype) {
        const char* text = InsnMnemonic(uint16_t(itype));
        if (*text == '\0') continue;
        ++kinds;
        EXPECT_EQ(CanonicalItype(text), itype) << text;
    }
    EXPECT_GT(kinds, 500);
}

// Walks the decoder's mnemonic numbers from 1 up to the first that yields no kind, at most 3999. A
// name starting with 'f' must be x87 unless it is in laterX87, and a name starting with 'j' must
// be a jump unless it is in otherJumps.
TEST(Kinds, JumpsAndX87InstructionsKeepToTheirRanges) {
    // Instructions of the x87 set that came after the 387 (or are no
    // computation) and have no place in the x87 range.
    const std::vector<std::string> laterX87 = {"fcmovb", "fcmovbe", "fcmove", "fcmovnb", "fcmovnbe", "fcmovne",
                                               "fcmovnu", "fcmovu", "fcomi", "fcomip", "fucomi", "fucomip",
                                               "ffreep", "fisttp", "fstpnce", "femms", "fwait", "fxsave",
                                               "fxsave64", "fxrstor", "fxrstor64"};
    const std::vector<std::string> otherJumps = {"jknzd", "jkzd", "jrcxz"};  // not in 32-bit code
    int jumps = 0, fpu = 0;
    for (int m = 1; m < 4000; ++m) {
        const uint16_t itype = ItypeForDecoderMnemonic(m);
        if (itype == I_null) break;
        const std::string text = InsnMnemonic(itype);
        const bool isX87 = text[0] == 'f' && std::find(laterX87.begin(), laterX87.end(), text) == laterX87.end();
        const bool isJump = text[0] == 'j' && std::find(otherJumps.begin(), otherJumps.end(), text) == otherJumps.end();
        EXPECT_EQ(IsFpuItype(itype), isX87) << text;
        EXPECT_EQ(IsJumpItype(itype), isJump) << text;
        jumps += isJump;
        fpu += isX87;
    }
    // The minimum counts fail if the walk stops early because ItypeForDecoderMnemonic returns
    // I_null too soon.
    EXPECT_GE(jumps, 19);
    EXPECT_GE(fpu, 76);
    // Indirect, far-indirect and short jumps count as jumps, while calls and returns do not.
    EXPECT_TRUE(IsJumpItype(I_jmpni) && IsJumpItype(I_jmpfi) && IsJumpItype(I_jmpshort));
    EXPECT_FALSE(IsJumpItype(I_call) || IsJumpItype(I_callni) || IsJumpItype(I_retn));
}

// out_real formats the value pointed at, and the width in bytes picks the type: 8 for double, 4
// for float, 10 for long double. The text is the shortest that reads back to the same value, so
// 0.1f prints "0.1" rather than the digits of its widened double.
TEST(OutReal, PrintsTheShortestTextThatReadsBack) {
    char buf[128];
    const std::pair<double, const char*> doubles[] = {
        {1.5, "1.5"}, {0.1, "0.1"}, {2.0, "2"}, {1e20, "1e+20"}, {-0.0, "-0"},
        {-3.25, "-3.25"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, text] : doubles) {
        ASSERT_TRUE(out_real(&value, 8, buf, sizeof buf));
        EXPECT_STREQ(buf, text);
    }
    const float f = 0.1f;
    ASSERT_TRUE(out_real(&f, 4, buf, sizeof buf));
    EXPECT_STREQ(buf, "0.1");
    const long double x = 1.0L;
    ASSERT_TRUE(out_real(&x, 10, buf, sizeof buf));
    EXPECT_STREQ(buf, "1");

    // The bit patterns come from a fixed seed, so the run repeats exactly. Non-finite patterns are
    // skipped because a NaN never compares equal, and every finite value must read back exactly
    // through strtod.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, 8);
        if (!std::isfinite(value)) continue;
        ASSERT_TRUE(out_real(&value, 8, buf, sizeof buf));
        EXPECT_EQ(std::strtod(buf, nullptr), value) << buf;
    }

    // Pi needs more than the three characters small can hold, so the call fails and leaves an
    // empty string rather than a partial one. A width of 6 matches no supported type and fails as
    // well.
    const double pi = 3.141592653589793;
    char small[4] = "xyz";
    EXPECT_FALSE(out_real(&pi, 8, small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(out_real(&pi, 6, buf, sizeof buf));
}

}  // namespace
