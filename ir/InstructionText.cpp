#include "ir/InstructionText.h"

#include "host/itype.h"
#include "support/text.h"

namespace {

std::string Register(int number) { return RegisterName(number); }

std::string Segment(const host::op_t& op) {
    int segment = op.segreg();
    if (segment < 4) segment += 29;
    return Register(segment) + ":";
}

// Assembler style: below 10 in decimal, else hexadecimal with an "h" suffix
// and a leading zero when the first digit is a letter.
std::string Immediate(uint32_t value) {
    if (value < 10) return text::Format("%d", value);
    size_t length = text::Format("%X", value).size();
    int width = length <= 2 ? 2 : length <= 4 ? 4 : 8;
    std::string digits = text::Format("%0*X", width, value);
    return text::Format("%s%sh", digits[0] >= 'A' ? "0" : "", digits.c_str());
}

}  // namespace

const char* OperandTypeName(uint8_t type) {
    static const char* const names[] = {"o_void",  "o_reg",   "o_mem",   "o_phrase", "o_displ",
                                        "o_imm",   "o_far",   "o_near",  "o_trreg",  "o_dbreg",
                                        "o_crreg", "o_fpreg", "o_mmxreg", "o_xmmreg"};
    return type < std::size(names) ? names[type] : "o_unknown";
}

std::string OperandText(const host::op_t& op, bool withSegment) {
    using namespace host;
    switch (op.type) {
        case o_reg:
            return Register(op.reg < 8 && op.dtyp == dt_dword ? op.reg + 8 : op.reg);
        case o_mem: {
            std::string out = withSegment ? Segment(op) : "";
            if (IndexRegister(op) >= 0) {
                out += text::Format("0x%08X[", op.addr);
                out += Register(IndexRegister(op));
                if (IndexScale(op)) out += text::Format("*%d", IndexScale(op));
                return out + "]";
            }
            return out + text::Format("[0x%08X]", op.addr);
        }
        case o_phrase:
        case o_displ: {
            std::string out = withSegment ? Segment(op) : "";
            out += '[';
            out += Register(BaseRegister(op));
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
            return text::Format("0x%08X", op.addr);
        case o_fpreg:
            return op.reg == 0 ? "st" : op.reg < 8 ? text::Format("st(%d)", op.reg) : op.reg == 8 ? "ctrl" : "stat";
        default:
            return OperandTypeName(op.type);
    }
}

std::string InstructionText(const Instruction& instruction) {
    std::string out = text::Format("0x%08X: ", instruction.ea()) + host::InsnMnemonic(instruction.itype());
    for (int i = 0; i < instruction.opCount; ++i) {
        out += (i == 0 ? " " : ", ") + OperandText(instruction.ops[i], true);
    }
    return out + text::Format(" (aux:0x%04X insn:0x%02X)", instruction.insn.auxpref, instruction.insn.insnpref);
}
