#include "operands/OperandFacts.h"

#include <cstring>
#include <iterator>

#include "host/segment.h"

namespace {

const char* const kRegisterNames[] = {
    "ax",  "cx",  "dx",  "bx",  "sp",  "bp",  "si",  "di",  "eax", "ecx", "edx", "ebx", "esp", "ebp",
    "esi", "edi", "al",  "cl",  "dl",  "bl",  "ah",  "ch",  "dh",  "bh",  "spl", "bpl", "sil", "dil",
    "ip",  "es",  "cs",  "ss",  "ds",  "fs",  "gs",  "cf",  "zf",  "sf",  "of",  "st",
};

// Whether the segment holding `address` has one of the names. The segment
// of the address is asked rather than the first segment of a name: a section
// split around the import table gives two segments of one name.
bool InSegmentNamed(uint32_t address, const char* first, const char* second) {
    const host::segment_t* segment = host::getseg(address);
    if (!segment) return false;
    return segment->name == first || (second && segment->name == second);
}

}  // namespace

int BaseRegister(const host::op_t& op) {
    if (op.type != host::o_phrase && op.type != host::o_displ) return -1;
    return op.specflag1 ? (op.specflag2 & 7) + 8 : op.phrase + 8;
}

int IndexRegister(const host::op_t& op) {
    bool memory = op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ;
    int index = (op.specflag2 >> 3) & 7;
    return memory && op.specflag1 && index != 4 ? index + 8 : -1;
}

int IndexScale(const host::op_t& op) {
    int bits = op.specflag2 >> 6;
    return op.specflag1 && bits ? 1 << bits : 0;
}

const char* RegisterName(int number) {
    if (number < 0 || number >= int(std::size(kRegisterNames))) return "?";
    return kRegisterNames[number];
}

namespace operands {

bool IsDataAddress(uint32_t address) { return InSegmentNamed(address, ".rdata", ".data"); }

bool IsCodeAddress(uint32_t address) { return InSegmentNamed(address, ".text", nullptr); }

}  // namespace operands
