/*
 * Maps between three keys of an instruction kind: its kind number, its lowercase mnemonic text and
 * the disassembler library's mnemonic enumerator. Three constant tables are folded, on first use,
 * into one Tables object that all three public functions only read: kinds with their text, decoder
 * mnemonics that have a kind of their own, and alias spellings. A decoder mnemonic without a kind
 * of its own gets the number kDecoderItypeBase plus its enumerator value, so InsnMnemonic can turn
 * such a number back into the decoder's own text. Spelling lookups ignore ASCII case and answer
 * I_null for anything unknown.
 */
#include "standin/itype.h"

#include <Zydis/Zydis.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

// A kind with a number of its own: itype indexes Tables::texts, so it must stay below
// kFirstOwnItype + 16, and text is its lowercase mnemonic, which is also entered as a spelling.
struct Kind {
    uint16_t itype;
    const char* text;
};

// Every kind with a number of its own and its host mnemonic.
constexpr Kind kKinds[] = {
    {I_adc, "adc"}, {I_add, "add"}, {I_and, "and"},
    {I_call, "call"}, {I_callfi, "callfi"}, {I_callni, "callni"},
    {I_cld, "cld"}, {I_cmp, "cmp"}, {I_cmps, "cmps"}, {I_cdq, "cdq"},
    {I_dec, "dec"}, {I_div, "div"}, {I_idiv, "idiv"}, {I_imul, "imul"},
    {I_inc, "inc"}, {I_int3, "int3"},

    {I_ja, "ja"}, {I_jcxz, "jcxz"}, {I_jb, "jb"}, {I_jbe, "jbe"},
    {I_jecxz, "jecxz"}, {I_jno, "jno"}, {I_jnp, "jnp"}, {I_jo, "jo"},
    {I_jp, "jp"}, {I_jg, "jg"}, {I_jge, "jge"}, {I_jl, "jl"},
    {I_jle, "jle"}, {I_jnb, "jnb"}, {I_jns, "jns"}, {I_jnz, "jnz"},
    {I_js, "js"}, {I_jz, "jz"}, {I_jmp, "jmp"}, {I_jmpfi, "jmpfi"},
    {I_jmpni, "jmpni"}, {I_jmpshort, "jmpshort"},

    {I_lea, "lea"}, {I_leave, "leave"}, {I_mov, "mov"}, {I_movs, "movs"},
    {I_movsx, "movsx"}, {I_movzx, "movzx"}, {I_mul, "mul"}, {I_neg, "neg"},
    {I_nop, "nop"}, {I_not, "not"}, {I_or, "or"}, {I_pop, "pop"},
    {I_push, "push"}, {I_retn, "retn"}, {I_retf, "retf"}, {I_sar, "sar"},
    {I_shl, "shl"}, {I_shr, "shr"}, {I_sbb, "sbb"}, {I_scas, "scas"},
    {I_setl, "setl"}, {I_setle, "setle"}, {I_setnl, "setnl"},
    {I_setnle, "setnle"}, {I_setnz, "setnz"}, {I_seto, "seto"},
    {I_setz, "setz"}, {I_stos, "stos"}, {I_sub, "sub"}, {I_test, "test"},
    {I_xor, "xor"},

    {I_f2xm1, "f2xm1"}, {I_fld, "fld"}, {I_fst, "fst"}, {I_fstp, "fstp"},
    {I_fxch, "fxch"}, {I_fild, "fild"}, {I_fabs, "fabs"}, {I_fistp, "fistp"},
    {I_fbld, "fbld"}, {I_fbstp, "fbstp"}, {I_fadd, "fadd"}, {I_faddp, "faddp"},
    {I_fiadd, "fiadd"}, {I_fsub, "fsub"}, {I_fsubp, "fsubp"}, {I_fcom, "fcom"},
    {I_fsubr, "fsubr"}, {I_fcos, "fcos"}, {I_fdecstp, "fdecstp"},
    {I_fmul, "fmul"}, {I_fmulp, "fmulp"}, {I_fimul, "fimul"}, {I_fdiv, "fdiv"},
    {I_fdivp, "fdivp"}, {I_fidiv, "fidiv"}, {I_fdivr, "fdivr"},
    {I_fdivrp, "fdivrp"}, {I_ffree, "ffree"}, {I_ficom, "ficom"},
    {I_ficomp, "ficomp"}, {I_fidivr, "fidivr"}, {I_fincstp, "fincstp"},
    {I_fist, "fist"}, {I_fisub, "fisub"}, {I_fchs, "fchs"},
    {I_fisubr, "fisubr"}, {I_fcomp, "fcomp"}, {I_fcompp, "fcompp"},
    {I_fld1, "fld1"}, {I_fldcw, "fldcw"}, {I_fldenv, "fldenv"},
    {I_fldl2e, "fldl2e"}, {I_fldl2t, "fldl2t"}, {I_fldlg2, "fldlg2"},
    {I_fldln2, "fldln2"}, {I_fldpi, "fldpi"}, {I_fldz, "fldz"},
    {I_fnclex, "fnclex"}, {I_fndisi, "fndisi"}, {I_fneni, "fneni"},
    {I_fninit, "fninit"}, {I_fnop, "fnop"}, {I_fnsave, "fnsave"},
    {I_fnstcw, "fnstcw"}, {I_fnstenv, "fnstenv"}, {I_fpatan, "fpatan"},
    {I_fprem, "fprem"}, {I_fprem1, "fprem1"}, {I_fptan, "fptan"},
    {I_frndint, "frndint"}, {I_frstor, "frstor"}, {I_fnstsw, "fnstsw"},
    {I_fscale, "fscale"}, {I_fsetpm, "fsetpm"}, {I_fsin, "fsin"},
    {I_fsincos, "fsincos"}, {I_fsqrt, "fsqrt"}, {I_fsubrp, "fsubrp"},
    {I_ftst, "ftst"}, {I_fucom, "fucom"}, {I_fucomp, "fucomp"},
    {I_fucompp, "fucompp"}, {I_fxam, "fxam"}, {I_fxtract, "fxtract"},
    {I_fyl2x, "fyl2x"}, {I_fyl2xp1, "fyl2xp1"},

    {I_lods, "lods"}, {I_ins, "ins"}, {I_outs, "outs"},
};

// Pairs a decoder enumerator with the kind it stands for. Several enumerators may share one kind,
// as the B/W/D string forms do, and the kind's text still comes only from kKinds.
struct DecoderKind {
    ZydisMnemonic mnemonic;
    uint16_t itype;
};

// Decoder mnemonics that map onto a kind of the table above. JMP, CALL, RET,
// MOVSD and CMPSD are refined by the decoder from the operands and opcode.
constexpr DecoderKind kDecoderKinds[] = {
    {ZYDIS_MNEMONIC_ADC, I_adc}, {ZYDIS_MNEMONIC_ADD, I_add}, {ZYDIS_MNEMONIC_AND, I_and},
    {ZYDIS_MNEMONIC_CALL, I_call}, {ZYDIS_MNEMONIC_CLD, I_cld}, {ZYDIS_MNEMONIC_CMP, I_cmp},
    {ZYDIS_MNEMONIC_CMPSB, I_cmps}, {ZYDIS_MNEMONIC_CMPSW, I_cmps}, {ZYDIS_MNEMONIC_CDQ, I_cdq},
    {ZYDIS_MNEMONIC_DEC, I_dec}, {ZYDIS_MNEMONIC_DIV, I_div}, {ZYDIS_MNEMONIC_IDIV, I_idiv},
    {ZYDIS_MNEMONIC_IMUL, I_imul}, {ZYDIS_MNEMONIC_INC, I_inc}, {ZYDIS_MNEMONIC_INT3, I_int3},

    {ZYDIS_MNEMONIC_JNBE, I_ja}, {ZYDIS_MNEMONIC_JCXZ, I_jcxz}, {ZYDIS_MNEMONIC_JB, I_jb},
    {ZYDIS_MNEMONIC_JBE, I_jbe}, {ZYDIS_MNEMONIC_JECXZ, I_jecxz}, {ZYDIS_MNEMONIC_JNO, I_jno},
    {ZYDIS_MNEMONIC_JNP, I_jnp}, {ZYDIS_MNEMONIC_JO, I_jo}, {ZYDIS_MNEMONIC_JP, I_jp},
    {ZYDIS_MNEMONIC_JNLE, I_jg}, {ZYDIS_MNEMONIC_JNL, I_jge}, {ZYDIS_MNEMONIC_JL, I_jl},
    {ZYDIS_MNEMONIC_JLE, I_jle}, {ZYDIS_MNEMONIC_JNB, I_jnb}, {ZYDIS_MNEMONIC_JNS, I_jns},
    {ZYDIS_MNEMONIC_JNZ, I_jnz}, {ZYDIS_MNEMONIC_JS, I_js}, {ZYDIS_MNEMONIC_JZ, I_jz},
    {ZYDIS_MNEMONIC_JMP, I_jmp},

    {ZYDIS_MNEMONIC_LEA, I_lea}, {ZYDIS_MNEMONIC_LEAVE, I_leave}, {ZYDIS_MNEMONIC_MOV, I_mov},
    {ZYDIS_MNEMONIC_MOVSB, I_movs}, {ZYDIS_MNEMONIC_MOVSW, I_movs},
    {ZYDIS_MNEMONIC_MOVSX, I_movsx}, {ZYDIS_MNEMONIC_MOVZX, I_movzx}, {ZYDIS_MNEMONIC_MUL, I_mul},
    {ZYDIS_MNEMONIC_NEG, I_neg}, {ZYDIS_MNEMONIC_NOP, I_nop}, {ZYDIS_MNEMONIC_NOT, I_not},
    {ZYDIS_MNEMONIC_OR, I_or}, {ZYDIS_MNEMONIC_POP, I_pop}, {ZYDIS_MNEMONIC_PUSH, I_push},
    {ZYDIS_MNEMONIC_RET, I_retn}, {ZYDIS_MNEMONIC_SAR, I_sar}, {ZYDIS_MNEMONIC_SHL, I_shl},
    {ZYDIS_MNEMONIC_SHR, I_shr}, {ZYDIS_MNEMONIC_SBB, I_sbb},
    {ZYDIS_MNEMONIC_SCASB, I_scas}, {ZYDIS_MNEMONIC_SCASW, I_scas}, {ZYDIS_MNEMONIC_SCASD, I_scas},
    {ZYDIS_MNEMONIC_SETL, I_setl}, {ZYDIS_MNEMONIC_SETLE, I_setle}, {ZYDIS_MNEMONIC_SETNL, I_setnl},
    {ZYDIS_MNEMONIC_SETNLE, I_setnle}, {ZYDIS_MNEMONIC_SETNZ, I_setnz}, {ZYDIS_MNEMONIC_SETO, I_seto},
    {ZYDIS_MNEMONIC_SETZ, I_setz},
    {ZYDIS_MNEMONIC_STOSB, I_stos}, {ZYDIS_MNEMONIC_STOSW, I_stos}, {ZYDIS_MNEMONIC_STOSD, I_stos},
    {ZYDIS_MNEMONIC_SUB, I_sub}, {ZYDIS_MNEMONIC_TEST, I_test}, {ZYDIS_MNEMONIC_XOR, I_xor},

    {ZYDIS_MNEMONIC_F2XM1, I_f2xm1}, {ZYDIS_MNEMONIC_FLD, I_fld}, {ZYDIS_MNEMONIC_FST, I_fst},
    {ZYDIS_MNEMONIC_FSTP, I_fstp}, {ZYDIS_MNEMONIC_FXCH, I_fxch}, {ZYDIS_MNEMONIC_FILD, I_fild},
    {ZYDIS_MNEMONIC_FABS, I_fabs}, {ZYDIS_MNEMONIC_FISTP, I_fistp}, {ZYDIS_MNEMONIC_FBLD, I_fbld},
    {ZYDIS_MNEMONIC_FBSTP, I_fbstp}, {ZYDIS_MNEMONIC_FADD, I_fadd}, {ZYDIS_MNEMONIC_FADDP, I_faddp},
    {ZYDIS_MNEMONIC_FIADD, I_fiadd}, {ZYDIS_MNEMONIC_FSUB, I_fsub}, {ZYDIS_MNEMONIC_FSUBP, I_fsubp},
    {ZYDIS_MNEMONIC_FCOM, I_fcom}, {ZYDIS_MNEMONIC_FSUBR, I_fsubr}, {ZYDIS_MNEMONIC_FCOS, I_fcos},
    {ZYDIS_MNEMONIC_FDECSTP, I_fdecstp}, {ZYDIS_MNEMONIC_FMUL, I_fmul},
    {ZYDIS_MNEMONIC_FMULP, I_fmulp}, {ZYDIS_MNEMONIC_FIMUL, I_fimul}, {ZYDIS_MNEMONIC_FDIV, I_fdiv},
    {ZYDIS_MNEMONIC_FDIVP, I_fdivp}, {ZYDIS_MNEMONIC_FIDIV, I_fidiv}, {ZYDIS_MNEMONIC_FDIVR, I_fdivr},
    {ZYDIS_MNEMONIC_FDIVRP, I_fdivrp}, {ZYDIS_MNEMONIC_FFREE, I_ffree},
    {ZYDIS_MNEMONIC_FICOM, I_ficom}, {ZYDIS_MNEMONIC_FICOMP, I_ficomp},
    {ZYDIS_MNEMONIC_FIDIVR, I_fidivr}, {ZYDIS_MNEMONIC_FINCSTP, I_fincstp},
    {ZYDIS_MNEMONIC_FIST, I_fist}, {ZYDIS_MNEMONIC_FISUB, I_fisub}, {ZYDIS_MNEMONIC_FCHS, I_fchs},
    {ZYDIS_MNEMONIC_FISUBR, I_fisubr}, {ZYDIS_MNEMONIC_FCOMP, I_fcomp},
    {ZYDIS_MNEMONIC_FCOMPP, I_fcompp}, {ZYDIS_MNEMONIC_FLD1, I_fld1}, {ZYDIS_MNEMONIC_FLDCW, I_fldcw},
    {ZYDIS_MNEMONIC_FLDENV, I_fldenv}, {ZYDIS_MNEMONIC_FLDL2E, I_fldl2e},
    {ZYDIS_MNEMONIC_FLDL2T, I_fldl2t}, {ZYDIS_MNEMONIC_FLDLG2, I_fldlg2},
    {ZYDIS_MNEMONIC_FLDLN2, I_fldln2}, {ZYDIS_MNEMONIC_FLDPI, I_fldpi}, {ZYDIS_MNEMONIC_FLDZ, I_fldz},
    {ZYDIS_MNEMONIC_FNCLEX, I_fnclex}, {ZYDIS_MNEMONIC_FDISI8087_NOP, I_fndisi},
    {ZYDIS_MNEMONIC_FENI8087_NOP, I_fneni}, {ZYDIS_MNEMONIC_FNINIT, I_fninit},
    {ZYDIS_MNEMONIC_FNOP, I_fnop}, {ZYDIS_MNEMONIC_FNSAVE, I_fnsave},
    {ZYDIS_MNEMONIC_FNSTCW, I_fnstcw}, {ZYDIS_MNEMONIC_FNSTENV, I_fnstenv},
    {ZYDIS_MNEMONIC_FPATAN, I_fpatan}, {ZYDIS_MNEMONIC_FPREM, I_fprem},
    {ZYDIS_MNEMONIC_FPREM1, I_fprem1}, {ZYDIS_MNEMONIC_FPTAN, I_fptan},
    {ZYDIS_MNEMONIC_FRNDINT, I_frndint}, {ZYDIS_MNEMONIC_FRSTOR, I_frstor},
    {ZYDIS_MNEMONIC_FNSTSW, I_fnstsw}, {ZYDIS_MNEMONIC_FSCALE, I_fscale},
    {ZYDIS_MNEMONIC_FSETPM287_NOP, I_fsetpm}, {ZYDIS_MNEMONIC_FSIN, I_fsin},
    {ZYDIS_MNEMONIC_FSINCOS, I_fsincos}, {ZYDIS_MNEMONIC_FSQRT, I_fsqrt},
    {ZYDIS_MNEMONIC_FSUBRP, I_fsubrp}, {ZYDIS_MNEMONIC_FTST, I_ftst}, {ZYDIS_MNEMONIC_FUCOM, I_fucom},
    {ZYDIS_MNEMONIC_FUCOMP, I_fucomp}, {ZYDIS_MNEMONIC_FUCOMPP, I_fucompp},
    {ZYDIS_MNEMONIC_FXAM, I_fxam}, {ZYDIS_MNEMONIC_FXTRACT, I_fxtract},
    {ZYDIS_MNEMONIC_FYL2X, I_fyl2x}, {ZYDIS_MNEMONIC_FYL2XP1, I_fyl2xp1},

    {ZYDIS_MNEMONIC_LODSB, I_lods}, {ZYDIS_MNEMONIC_LODSW, I_lods}, {ZYDIS_MNEMONIC_LODSD, I_lods},
    {ZYDIS_MNEMONIC_INSB, I_ins}, {ZYDIS_MNEMONIC_INSW, I_ins}, {ZYDIS_MNEMONIC_INSD, I_ins},
    {ZYDIS_MNEMONIC_OUTSB, I_outs}, {ZYDIS_MNEMONIC_OUTSW, I_outs}, {ZYDIS_MNEMONIC_OUTSD, I_outs},
};

// Spellings that name another kind's mnemonic. The decoder's own mnemonic
// texts ("jnbe", "setnb", "cmovz", ...) are spellings as well.
constexpr std::pair<const char*, const char*> kSpellings[] = {
    {"je", "jz"}, {"jne", "jnz"}, {"jae", "jnb"}, {"jnae", "jb"}, {"jc", "jb"},
    {"jnc", "jnb"}, {"jna", "jbe"}, {"jnge", "jl"}, {"jng", "jle"}, {"jpe", "jp"},
    {"jpo", "jnp"},
    {"sete", "setz"}, {"setne", "setnz"}, {"seta", "setnbe"}, {"setae", "setnb"},
    {"setnae", "setb"}, {"setc", "setb"}, {"setnc", "setnb"}, {"setna", "setbe"},
    {"setg", "setnle"}, {"setge", "setnl"}, {"setnge", "setl"}, {"setng", "setle"},
    {"setpe", "setp"}, {"setpo", "setnp"},
    {"cmove", "cmovz"}, {"cmovne", "cmovnz"}, {"cmova", "cmovnbe"}, {"cmovae", "cmovnb"},
    {"cmovnae", "cmovb"}, {"cmovc", "cmovb"}, {"cmovnc", "cmovnb"}, {"cmovna", "cmovbe"},
    {"cmovg", "cmovnle"}, {"cmovge", "cmovnl"}, {"cmovnge", "cmovl"}, {"cmovng", "cmovle"},
    {"cmovpe", "cmovp"}, {"cmovpo", "cmovnp"},
    {"ret", "retn"}, {"retd", "retn"}, {"lret", "retf"}, {"retfd", "retf"},
    {"movsb", "movs"}, {"movsw", "movs"},
    {"cmpsb", "cmps"}, {"cmpsw", "cmps"},
    {"stosb", "stos"}, {"stosw", "stos"}, {"stosd", "stos"},
    {"lodsb", "lods"}, {"lodsw", "lods"}, {"lodsd", "lods"},
    {"scasb", "scas"}, {"scasw", "scas"}, {"scasd", "scas"},
    {"insb", "ins"}, {"insw", "ins"}, {"insd", "ins"},
    {"outsb", "outs"}, {"outsw", "outs"}, {"outsd", "outs"},
    {"sal", "shl"}, {"wait", "fwait"}, {"xlatb", "xlat"}, {"icebp", "int1"},
    {"loopz", "loope"}, {"loopnz", "loopne"},
    {"fdisi", "fndisi"}, {"feni", "fneni"}, {"fnsetpm", "fsetpm"},
};

// One slot per enumerator value from zero through ZYDIS_MNEMONIC_MAX_VALUE inclusive, so any
// mnemonic the decoder reports indexes fromDecoder directly.
constexpr size_t kMnemonicCount = size_t(ZYDIS_MNEMONIC_MAX_VALUE) + 1;

// The lookups built from the constant tables; once built, the object is only read.
struct Tables {
    // Text of each kind, indexed by kind number; a slot no kind fills stays nullptr, which
    // InsnMnemonic reports as an empty string.
    std::array<const char*, kFirstOwnItype + 16> texts{};
    // The kind of each decoder enumerator, indexed by enumerator value.
    std::array<uint16_t, kMnemonicCount> fromDecoder{};
    // Lowercase spelling to kind, holding the kind texts, the decoder texts and the aliases.
    std::unordered_map<std::string, uint16_t> bySpelling;

    Tables() {
        for (const Kind& k : kKinds) texts[k.itype] = k.text;
        // Every enumerator first gets a number of its own; for example, an enumerator of value 5
        // with no entry in kDecoderKinds keeps kDecoderItypeBase + 5. The uint16_t cast wraps if
        // the base plus the largest enumerator passes 65535, so both must fit.
        for (size_t m = 0; m < kMnemonicCount; ++m) fromDecoder[m] = uint16_t(kDecoderItypeBase + m);
        // The invalid mnemonic maps to I_null, so a failed decode never reads as a real kind.
        fromDecoder[ZYDIS_MNEMONIC_INVALID] = I_null;
        // This step runs last, so a mnemonic listed in kDecoderKinds replaces its default number;
        // InsnMnemonic relies on that difference.
        for (const DecoderKind& d : kDecoderKinds) fromDecoder[d.mnemonic] = d.itype;

        // Kind texts go in first. Because emplace keeps an existing key, a decoder text equal to a
        // kind text cannot replace it.
        for (const Kind& k : kKinds) bySpelling.emplace(k.text, k.itype);
        // The loop starts at 1 to skip ZYDIS_MNEMONIC_INVALID, whose value is zero. Each decoder
        // text takes that enumerator's fromDecoder entry: "jnbe" gives I_ja, and "movsd" gives the
        // default number of MOVSD, which has no entry in kDecoderKinds.
        for (size_t m = 1; m < kMnemonicCount; ++m) {
            const char* text = ZydisMnemonicGetString(ZydisMnemonic(m));
            // An enumerator for which the library gives no text gets no spelling.
            if (text != nullptr) bySpelling.emplace(text, fromDecoder[m]);
        }
        // Aliases run after the decoder texts, so a canonical spelling may be a decoder text, as
        // "setnb" is for "setae".
        for (const auto& [spelling, canonical] : kSpellings) {
            auto it = bySpelling.find(canonical);
            // Assignment rather than emplace, so an alias replaces any number the decoder texts
            // gave the same spelling. An alias whose canonical spelling is absent is skipped and
            // keeps whatever it had, if anything. For example, "je" finds "jz" and takes I_jz.
            if (it != bySpelling.end()) bySpelling[spelling] = it->second;
        }
    }
};

// The table is built on the first call. A function-local static is initialised exactly once, even
// with concurrent first callers, and every later call returns the same object.
const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

// Gives the text of a kind, or an empty string (never nullptr) for a number that has none.
const char* InsnMnemonic(uint16_t itype) {
    const Tables& t = GetTables();
    // Numbers below texts.size() are answered from kKinds alone.
    if (itype < t.texts.size()) return t.texts[itype] != nullptr ? t.texts[itype] : "";
    // A decoder mnemonic with a kind of its own has no number in this range.
    const size_t m = size_t(itype) - kDecoderItypeBase;
    // The equality holds only for an enumerator that kept its default number. kDecoderItypeBase +
    // ZYDIS_MNEMONIC_ADD fails it, because ADD was given I_add, and so yields "". Requiring itype
    // above the base also leaves out the invalid mnemonic.
    if (itype > kDecoderItypeBase && m < kMnemonicCount && t.fromDecoder[m] == itype) {
        const char* text = ZydisMnemonicGetString(ZydisMnemonic(m));
        return text != nullptr ? text : "";
    }
    return "";
}

// Lowers ASCII letters, then looks the key up in bySpelling. For example, "JNE" becomes "jne", an
// alias of "jnz", and gives I_jnz.
uint16_t CanonicalItype(std::string_view spelling) {
    std::string key(spelling);
    // Only A to Z are lowered; every other byte, non-ASCII ones included, must match exactly.
    for (char& c : key) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const Tables& t = GetTables();
    auto it = t.bySpelling.find(key);
    return it != t.bySpelling.end() ? it->second : uint16_t(I_null);
}

uint16_t ItypeForDecoderMnemonic(int mnemonic) {
    // Negative values and values above ZYDIS_MNEMONIC_MAX_VALUE give I_null, and
    // ZYDIS_MNEMONIC_INVALID does too, through its table entry.
    if (mnemonic < 0 || size_t(mnemonic) >= kMnemonicCount) return I_null;
    return GetTables().fromDecoder[size_t(mnemonic)];
}

}  // namespace host
