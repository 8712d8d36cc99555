/*
 * Renders operands and whole instructions as text for messages. OperandText picks a layout by
 * operand type, using the tracer's register numbering and the shared number formats: addresses in
 * the eight-hex-digit format, immediates and displacements in the assembler format.
 * InstructionText joins the address, the mnemonic, each operand with its segment prefix, and the
 * two prefix fields.
 */
#include "ir/InstructionText.h"

#include "host/itype.h"
#include "support/text.h"
#include "vars/NumberFormat.h"

namespace {

std::string Register(int number) { return RegisterName(number); }
std::string Segment(const host::op_t& op) { return text::Format("%s:", RegisterName(SegmentRegister(op))); }

std::string Immediate(uint32_t value) { return FormatNumber(value, kNumAsm); }

std::string Address(uint32_t value) { return FormatNumber(value, kNumHex8); }

}  // namespace

const char* FpuRegisterName(int index) {
    static const char* const names[] = {"st",    "st(1)", "st(2)", "st(3)", "st(4)",
                                        "st(5)", "st(6)", "st(7)", "ctrl",  "stat"};
    return index >= 0 && index < int(std::size(names)) ? names[index] : "?";
}

const char* OperandTypeName(uint8_t type) {
    static const char* const names[] = {"o_void",  "o_reg",   "o_mem",   "o_phrase", "o_displ",
                                        "o_imm",   "o_far",   "o_near",  "o_trreg",  "o_dbreg",
                                        "o_crreg", "o_fpreg", "o_mmxreg", "o_xmmreg"};
    // The table follows the operand type codes 0 to 13 in order; any higher code reads as
    // "o_unknown".
    return type < std::size(names) ? names[type] : "o_unknown";
}

std::string OperandText(const host::op_t& op, bool withSegment) {
    using namespace host;
    switch (op.type) {
        case o_reg:
            return Register(RegisterNumber(op));
        case o_mem: {
            std::string out = withSegment ? Segment(op) : "";
            // An indexed absolute operand puts the address before the brackets, as in
            // "address[reg*4]"; a scale of 0 prints no factor.
            if (IndexRegister(op) >= 0) {
                out += Address(op.addr);
                out += '[';
                out += Register(IndexRegister(op));
                if (IndexScale(op)) out += text::Format("*%d", IndexScale(op));
                return out + "]";
            }
            out += '[';
            out += Address(op.addr);
            return out + "]";
        }
        case o_phrase:
        case o_displ: {
            std::string out = withSegment ? Segment(op) : "";
            out += '[';
            out += Register(BaseRegister(op));
            // A base with index and displacement reads "[base + index*scale + disp]"; an o_phrase
            // operand stops after the registers.
            if (IndexRegister(op) >= 0) {
                out += " + ";
                out += Register(IndexRegister(op));
                if (IndexScale(op)) out += text::Format("*%d", IndexScale(op));
            }
            if (op.type == o_displ) {
                out += " + ";
                out += Immediate(op.addr);
            }
            return out + "]";
        }
        case o_imm:
            return Immediate(op.value);
        case o_far:
        case o_near:
            return Address(op.addr);
        case o_fpreg:
            return FpuRegisterName(FpuRegister(op));
        // Other register kinds (debug, control, MMX, XMM) print only their type name.
        default:
            return OperandTypeName(op.type);
    }
}

std::string InstructionText(const Instruction& instruction) {
    std::string out = Address(instruction.ea());
    out += ": ";
    out += host::InsnMnemonic(instruction.itype());
    for (int i = 0; i < instruction.opCount; ++i) {
        // The first operand follows the mnemonic after a space, each later one after a comma.
        out += i == 0 ? " " : ", ";
        out += OperandText(instruction.ops[i], true);
    }
    out += " (aux:";
    out += FormatNumber(instruction.insn.auxpref, kNumHex4);
    out += " insn:";
    out += FormatNumber(instruction.insn.insnpref, kNumHex2);
    return out + ")";
}
