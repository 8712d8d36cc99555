// Instruction tables for the node tests: records at made-up addresses, or
// decoded from bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "ir/Instruction.h"
#include "standin/insn.h"

namespace irtest {

// `count` instructions starting at `base`, `step` bytes apart.
inline std::vector<Instruction> Addresses(uint32_t base, int count, uint32_t step = 2) {
    std::vector<Instruction> table(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) table[static_cast<size_t>(i)].insn.ea = base + static_cast<uint32_t>(i) * step;
    return table;
}

// The instruction the bytes encode, placed at `ea`.
inline Instruction Decode(std::vector<uint8_t> bytes, uint32_t ea) {
    host::insn_t insn;
    host::DecodeInstruction(bytes.data(), bytes.size(), ea, &insn);
    return Instruction::FromHost(insn);
}

}  // namespace irtest
