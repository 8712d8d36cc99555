// Machine code assembled by hand at a fixed base address and decoded by the
// stand-in host into a function's instructions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "host/insn.h"
#include "ir/Instruction.h"
#include "standin/insn.h"

namespace decompilertest {

// Code collects hand-written bytes laid out from kCodeBase. Call encodes a relative call from the
// current end of the bytes, and Decode runs the host decoder over them, giving each instruction
// the address kCodeBase plus its offset.
constexpr uint32_t kCodeBase = 0x401000;

struct Code {
    std::vector<uint8_t> bytes;
    Code& operator()(std::initializer_list<uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    Code& Call(uint32_t target) {
        // The displacement counts from the end of this 5-byte call: with 3 bytes already written,
        // next is 0x401008, so a target of 0x401010 gives rel 8, written low byte first.
        uint32_t next = kCodeBase + uint32_t(bytes.size()) + 5;
        uint32_t rel = target - next;
        return (*this)({0xE8, uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)});
    }
    std::vector<Instruction> Decode() const {
        std::vector<Instruction> out;
        size_t at = 0;
        while (at < bytes.size()) {
            host::insn_t insn;
            int length =
                host::DecodeInstruction(bytes.data() + at, bytes.size() - at, kCodeBase + uint32_t(at), &insn);
            // Decoding stops at the first offset that yields no instruction; everything decoded
            // before it is still returned.
            if (length <= 0) break;
            out.push_back(Instruction::FromHost(insn));
            at += size_t(length);
        }
        return out;
    }
};

}  // namespace decompilertest
