/*
 * Decodes 32-bit x86 instructions with Zydis into the host's insn_t form: DecodeInstruction
 * decodes one instruction, reorders its operands to the host's order, sets the kind and prefix
 * flags, then converts each operand with Converter; ua_ana0 feeds it bytes from the current
 * database and writes the global cmd. A single Decoder, built on first use, holds the Zydis
 * decoder and a table from each Zydis register to its host operand type, width and number.
 * Converter carries per-instruction state, counting the encoded immediates it has placed so each
 * gets its own byte offset.
 */
#include "standin/insn.h"

#include <Zydis/Zydis.h>

#include <array>
#include <cstring>

#include "standin/database.h"
#include "standin/itype.h"

namespace host {

insn_t cmd;

// Operands fill from index 0 and the first o_void ends the list.
int insn_t::OperandCount() const {
    int n = 0;
    while (n < kMaxOperands && Operands[n].type != o_void) ++n;
    return n;
}

namespace {

// How a register of the decoder appears in an operand.
struct RegisterInfo {
    uint8_t type = o_void;
    uint8_t dtyp = dt_dword;
    uint16_t reg = 0;
};

// One entry per Zydis register value, so any ZydisRegister indexes the table directly.
constexpr size_t kRegisterCount = size_t(ZYDIS_REGISTER_MAX_VALUE) + 1;
// reg number given to registers whose class is not mapped below.
constexpr uint16_t kUnknownRegister = 0xFF;

struct Decoder {
    ZydisDecoder zydis;
    std::array<RegisterInfo, kRegisterCount> registers;

    Decoder() {
        ZydisDecoderInit(&zydis, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
        // Index 0 is ZYDIS_REGISTER_NONE and keeps the default RegisterInfo (o_void, reg 0); every
        // other register is described once here.
        for (size_t r = 1; r < kRegisterCount; ++r) registers[r] = Describe(ZydisRegister(r));
    }

    static RegisterInfo Describe(ZydisRegister r) {
        const int id = ZydisRegisterGetId(r);
        // A register with no id (negative) is numbered 0.
        const uint16_t n = uint16_t(id < 0 ? 0 : id);
        switch (ZydisRegisterGetClass(r)) {
            // Byte registers are numbered from 16 so they do not collide with the wider general
            // registers, which use ids from 0.
            case ZYDIS_REGCLASS_GPR8: return {o_reg, dt_byte, uint16_t(16 + n)};  // al..bh, spl..dil
            case ZYDIS_REGCLASS_GPR16: return {o_reg, dt_word, n};
            case ZYDIS_REGCLASS_GPR32: return {o_reg, dt_dword, n};
            case ZYDIS_REGCLASS_GPR64: return {o_reg, dt_qword, n};
            case ZYDIS_REGCLASS_SEGMENT: return {o_reg, dt_word, uint16_t(R_es + n)};
            case ZYDIS_REGCLASS_X87: return {o_fpreg, dt_tbyte, n};
            case ZYDIS_REGCLASS_MMX: return {o_mmxreg, dt_qword, n};
            case ZYDIS_REGCLASS_XMM: return {o_xmmreg, dt_byte16, n};
            case ZYDIS_REGCLASS_YMM: return {o_xmmreg, dt_byte32, n};
            case ZYDIS_REGCLASS_ZMM: return {o_xmmreg, dt_byte64, n};
            case ZYDIS_REGCLASS_CONTROL: return {o_crreg, dt_dword, n};
            case ZYDIS_REGCLASS_DEBUG: return {o_dbreg, dt_dword, n};
            case ZYDIS_REGCLASS_TEST: return {o_trreg, dt_dword, n};
            default: return {o_reg, dt_dword, kUnknownRegister};
        }
    }
};

// Built once on first call; the static const is shared by every decode.
const Decoder& GetDecoder() {
    static const Decoder decoder;
    return decoder;
}

// Maps a size in bits to the host's width code; an unlisted size, such as 24, gives dt_other.
uint8_t WidthCode(unsigned bits) {
    switch (bits) {
        case 8: return dt_byte;
        case 16: return dt_word;
        case 32: return dt_dword;
        case 48: return dt_fword;
        case 64: return dt_qword;
        case 80: return dt_tbyte;
        case 128: return dt_byte16;
        case 256: return dt_byte32;
        case 512: return dt_byte64;
        default: return dt_other;
    }
}

// MOVSD and CMPSD count as string instructions only for their one-byte legacy opcodes A5 and A7.
bool IsStringInstruction(const ZydisDecodedInstruction& zi) {
    switch (zi.mnemonic) {
        case ZYDIS_MNEMONIC_MOVSB: case ZYDIS_MNEMONIC_MOVSW:
        case ZYDIS_MNEMONIC_CMPSB: case ZYDIS_MNEMONIC_CMPSW:
        case ZYDIS_MNEMONIC_STOSB: case ZYDIS_MNEMONIC_STOSW: case ZYDIS_MNEMONIC_STOSD:
        case ZYDIS_MNEMONIC_LODSB: case ZYDIS_MNEMONIC_LODSW: case ZYDIS_MNEMONIC_LODSD:
        case ZYDIS_MNEMONIC_SCASB: case ZYDIS_MNEMONIC_SCASW: case ZYDIS_MNEMONIC_SCASD:
        case ZYDIS_MNEMONIC_INSB: case ZYDIS_MNEMONIC_INSW: case ZYDIS_MNEMONIC_INSD:
        case ZYDIS_MNEMONIC_OUTSB: case ZYDIS_MNEMONIC_OUTSW: case ZYDIS_MNEMONIC_OUTSD:
            return true;
        case ZYDIS_MNEMONIC_MOVSD:  // also the SSE2 move of that name
            return zi.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT && zi.opcode == 0xA5;
        case ZYDIS_MNEMONIC_CMPSD:  // also the SSE2 compare of that name
            return zi.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT && zi.opcode == 0xA7;
        default:
            return false;
    }
}

// Answers the prefix byte of the first override found, testing ES, CS, SS, DS, FS, GS in that
// order, or 0 when there is none.
uint8_t SegmentPrefix(ZydisInstructionAttributes a) {
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_ES) return 0x26;
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_CS) return 0x2E;
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_SS) return 0x36;
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_DS) return 0x3E;
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_FS) return 0x64;
    if (a & ZYDIS_ATTRIB_HAS_SEGMENT_GS) return 0x65;
    return 0;
}

// Kind of the instruction: the decoder's mnemonic, refined by the operands
// for branches and by the opcode for the string moves and compares.
uint16_t KindOf(const ZydisDecodedInstruction& zi, const ZydisDecodedOperand* first, bool isString) {
    // These two kinds are decided by isString rather than by the mnemonic lookup.
    if (isString && zi.mnemonic == ZYDIS_MNEMONIC_MOVSD) return I_movs;
    if (isString && zi.mnemonic == ZYDIS_MNEMONIC_CMPSD) return I_cmps;
    const uint16_t itype = ItypeForDecoderMnemonic(zi.mnemonic);
    // A far return shares the near return's mnemonic, so the branch type tells them apart.
    if (itype == I_retn && zi.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) return I_retf;
    // No operand, an immediate or a far pointer keeps the direct kind; a memory operand of a far
    // branch gives the far-indirect kind; anything else, such as a register or near memory
    // operand, gives the near-indirect kind.
    if (itype == I_jmp || itype == I_call) {
        const bool jump = itype == I_jmp;
        if (first == nullptr) return itype;
        if (first->type == ZYDIS_OPERAND_TYPE_IMMEDIATE || first->type == ZYDIS_OPERAND_TYPE_POINTER) return itype;
        if (first->type == ZYDIS_OPERAND_TYPE_MEMORY && zi.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) {
            return jump ? I_jmpfi : I_callfi;
        }
        return jump ? I_jmpni : I_callni;
    }
    return itype;
}

// Converts one Zydis operand into op_t; immediates counts explicit immediates placed so far and
// indexes zi.raw.imm.
struct Converter {
    const Decoder& decoder;
    const ZydisDecodedInstruction& zi;
    const uint8_t* bytes;
    uint32_t ea;
    bool fpu;
    int immediates = 0;

    void Register(ZydisRegister r, op_t& op) const {
        const RegisterInfo& info = decoder.registers[size_t(r)];
        op.type = info.type;
        op.dtyp = info.dtyp;
        op.reg = info.reg;
    }

    uint8_t MemoryWidth(const ZydisDecodedOperand& o) const {
        // An address-generation operand, as in lea, accesses no memory, so its width is the
        // instruction's operand width.
        if (o.mem.type == ZYDIS_MEMOP_TYPE_AGEN) return WidthCode(zi.operand_width);
        // For x87 instructions the element type picks the float width; an 80-bit operand that is
        // not FLOAT80 gets dt_packreal, and other sizes fall through to WidthCode.
        if (fpu) {
            switch (o.element_type) {
                case ZYDIS_ELEMENT_TYPE_FLOAT32: return dt_float;
                case ZYDIS_ELEMENT_TYPE_FLOAT64: return dt_double;
                case ZYDIS_ELEMENT_TYPE_FLOAT80: return dt_tbyte;
                default: if (o.size == 80) return dt_packreal;
            }
        }
        return WidthCode(o.size);
    }

    void Memory(const ZydisDecodedOperand& o, op_t& op) const {
        const bool hasBase = o.mem.base != ZYDIS_REGISTER_NONE;
        const bool fromModrm = o.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT;
        // No base register gives an absolute o_mem even with an index; with a base it is o_displ
        // when a displacement is encoded, else o_phrase, and phrase holds the base's host number.
        if (!hasBase) {
            op.type = o_mem;
        } else {
            op.type = o.mem.disp.has_displacement ? o_displ : o_phrase;
            op.phrase = decoder.registers[size_t(o.mem.base)].reg;
        }
        op.addr = uint32_t(o.mem.disp.value);
        // Only an explicit operand comes from ModRM, so only then are the SIB byte (kept whole in
        // specflag2) and the displacement offset read from the raw encoding.
        if (fromModrm && (zi.attributes & ZYDIS_ATTRIB_HAS_SIB) != 0) {
            op.specflag1 = 1;
            op.specflag2 = bytes[zi.raw.sib.offset];
        }
        if (o.mem.disp.has_displacement && fromModrm) op.offb = zi.raw.disp.offset;
        // The segment register's host number goes in the upper 16 bits of specval.
        op.specval = uint32_t(decoder.registers[size_t(o.mem.segment)].reg) << 16;
        op.dtyp = MemoryWidth(o);
    }

    void Immediate(const ZydisDecodedOperand& o, op_t& op) {
        const bool encoded = o.visibility == ZYDIS_OPERAND_VISIBILITY_EXPLICIT;
        // Zydis keeps at most two raw immediates; each explicit immediate takes the next slot's
        // offset in order.
        if (encoded && immediates < 2) op.offb = zi.raw.imm[immediates++].offset;
        if (o.imm.is_relative) {
            // Relative targets count from the end of the instruction: a 5-byte call at 0x1000 with
            // displacement 0x20 targets 0x1025. A 16-bit operand size wraps the target to 16 bits.
            uint32_t target = uint32_t(ea + zi.length + uint64_t(o.imm.value.s));
            if (zi.operand_width == 16) target &= 0xFFFF;
            op.type = o_near;
            op.addr = target;
            op.dtyp = dt_dword;
            op.specval = uint32_t(R_cs) << 16;
            return;
        }
        // Signed immediates take the operand width, others their encoded size; 0 or more than 32
        // bits becomes 32, and the value is masked to that width. Example: a signed 8-bit -1 with
        // a 32-bit operand width gives 0xFFFFFFFF as dt_dword.
        unsigned bits = o.imm.is_signed ? zi.operand_width : o.size;
        if (bits == 0 || bits > 32) bits = 32;
        op.type = o_imm;
        op.dtyp = WidthCode(bits);
        op.value = uint32_t(o.imm.value.u & (bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1));
    }

    void Convert(const ZydisDecodedOperand& o, op_t& op) {
        switch (o.type) {
            case ZYDIS_OPERAND_TYPE_REGISTER:
                Register(o.reg.value, op);
                break;
            case ZYDIS_OPERAND_TYPE_MEMORY:
                Memory(o, op);
                break;
            case ZYDIS_OPERAND_TYPE_IMMEDIATE:
                Immediate(o, op);
                break;
            case ZYDIS_OPERAND_TYPE_POINTER:
                // The offset goes in addr and the selector in value; the offset of the encoding
                // comes from the first raw immediate slot.
                op.type = o_far;
                op.addr = o.ptr.offset;
                op.value = o.ptr.segment;
                op.dtyp = dt_dword;
                op.specval = uint32_t(R_cs) << 16;
                op.offb = zi.raw.imm[0].offset;
                break;
            default:
                break;
        }
        // Hidden operands, such as an st0 or accumulator moved to the front or a string element,
        // stay without OF_SHOW.
        if (o.visibility != ZYDIS_OPERAND_VISIBILITY_HIDDEN) op.flags = OF_SHOW;
    }
};

}  // namespace

int DecodeInstruction(const uint8_t* bytes, size_t length, uint32_t ea, insn_t* out) {
    *out = insn_t{};
    // ip and ea are set before any failure check, so a failed decode still reports the address.
    out->ip = ea;
    out->ea = ea;
    if (bytes == nullptr || length == 0) return 0;
    const Decoder& decoder = GetDecoder();
    ZydisDecodedInstruction zi;
    ZydisDecodedOperand zo[ZYDIS_MAX_OPERAND_COUNT];
    // Zydis reads at most length bytes; a truncated or invalid encoding answers 0.
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder.zydis, bytes, length, &zi, zo))) return 0;

    // Pick the operands in the host's order.
    const ZydisDecodedOperand* picked[ZYDIS_MAX_OPERAND_COUNT + 1];
    // picked has one slot more than the decoder's maximum, room for a hidden operand moved to the
    // front.
    int count = 0;
    const bool isString = IsStringInstruction(zi);
    if (isString) {
        // The two element operands come first in the decoder's list.
        for (int k = 0; k < zi.operand_count && count < 2; ++k) picked[count++] = &zo[k];
    } else {
        // Other instructions drop their hidden operands, remembering the first hidden st0 and the
        // first hidden AL, AX or EAX.
        const ZydisDecodedOperand* hiddenSt0 = nullptr;
        const ZydisDecodedOperand* hiddenAccumulator = nullptr;
        bool showsSt0 = false;
        for (int k = 0; k < zi.operand_count; ++k) {
            const ZydisDecodedOperand& o = zo[k];
            const bool isRegister = o.type == ZYDIS_OPERAND_TYPE_REGISTER;
            if (o.visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN) {
                if (isRegister && o.reg.value == ZYDIS_REGISTER_ST0 && hiddenSt0 == nullptr) hiddenSt0 = &o;
                if (isRegister && hiddenAccumulator == nullptr &&
                    (o.reg.value == ZYDIS_REGISTER_AL || o.reg.value == ZYDIS_REGISTER_AX ||
                     o.reg.value == ZYDIS_REGISTER_EAX)) {
                    hiddenAccumulator = &o;
                }
                continue;
            }
            if (isRegister && o.reg.value == ZYDIS_REGISTER_ST0) showsSt0 = true;
            picked[count++] = &o;
        }
        const ZydisDecodedOperand* front = nullptr;
        // div and idiv put the hidden accumulator first: div ecx with a hidden eax becomes eax,
        // ecx. Otherwise a hidden st0 goes first when st0 is not already shown and some operand
        // is.
        if (zi.mnemonic == ZYDIS_MNEMONIC_DIV || zi.mnemonic == ZYDIS_MNEMONIC_IDIV) {
            front = hiddenAccumulator;
        } else if (hiddenSt0 != nullptr && !showsSt0 && count > 0) {
            front = hiddenSt0;  // x87 loads, stores, compares and arithmetic name st0 first
        }
        if (front != nullptr) {
            // Shifts picked right by one; the spare slot makes room even when count is at the
            // decoder's maximum.
            for (int k = count; k > 0; --k) picked[k] = picked[k - 1];
            picked[0] = front;
            ++count;
        }
    }

    out->size = zi.length;
    // The kind looks at the first operand after reordering.
    out->itype = KindOf(zi, count > 0 ? picked[0] : nullptr, isString);
    // REP and REPE share the aux_rep flag.
    if (zi.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE)) out->auxpref |= aux_rep;
    if (zi.attributes & ZYDIS_ATTRIB_HAS_REPNE) out->auxpref |= aux_repne;
    if (zi.attributes & ZYDIS_ATTRIB_HAS_LOCK) out->auxpref |= aux_lock;
    out->segpref = SegmentPrefix(zi.attributes);

    // The FPU flag comes from the kind, so the converter can only be built after KindOf.
    Converter converter{decoder, zi, bytes, ea, IsFpuItype(out->itype)};
    // Operands beyond kMaxOperands are dropped.
    if (count > kMaxOperands) count = kMaxOperands;
    for (int k = 0; k < count; ++k) {
        op_t& op = out->Operands[k];
        op.n = uint8_t(k);
        converter.Convert(*picked[k], op);
    }
    // Unused operands stay cleared but still carry their index in n.
    for (int k = count; k < kMaxOperands; ++k) out->Operands[k].n = uint8_t(k);
    return zi.length;
}

// BytesFrom is given scratch of the maximum instruction length and reports the available bytes in
// length; with no database the decode gets null and answers 0, leaving cmd cleared.
int ua_ana0(uint32_t ea) {
    Database* db = CurrentDatabase();
    uint8_t scratch[ZYDIS_MAX_INSTRUCTION_LENGTH];
    uint32_t length = 0;
    const uint8_t* bytes = db != nullptr ? db->BytesFrom(ea, scratch, sizeof scratch, &length) : nullptr;
    return DecodeInstruction(bytes, length, ea, &cmd);
}

}  // namespace host
