// The text of instructions in messages, decoded by the stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/InstructionText.h"
#include "host/insn.h"
#include "standin/insn.h"

namespace {

std::string TextOf(std::vector<uint8_t> bytes) {
    host::insn_t insn;
    EXPECT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), 0x401000, &insn), 0);
    return InstructionText(Instruction::FromHost(insn));
}

TEST(InstructionText, OperandForms) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x55}, "0x00401000: push ebp (aux:0x0000 insn:0x00)"},
        {{0x8B, 0x45, 0x08}, "0x00401000: mov eax, ss:[ebp + 8] (aux:0x0000 insn:0x00)"},
        {{0x83, 0xEC, 0x10}, "0x00401000: sub esp, 10h (aux:0x0000 insn:0x00)"},
        {{0x68, 0xFC, 0x00, 0x00, 0x00}, "0x00401000: push 0FCh (aux:0x0000 insn:0x00)"},
        {{0x64, 0xA1, 0, 0, 0, 0}, "0x00401000: mov eax, fs:[0x00000000] (aux:0x0000 insn:0x00)"},
        {{0x8B, 0x04, 0x8D, 0x00, 0x20, 0x40, 0x00},
         "0x00401000: mov eax, ds:0x00402000[ecx*4] (aux:0x0000 insn:0x00)"},
        {{0x8B, 0x44, 0x8E, 0x04}, "0x00401000: mov eax, ds:[esi + ecx*4 + 4] (aux:0x0000 insn:0x00)"},
        {{0x8A, 0x04, 0x24}, "0x00401000: mov al, ss:[esp] (aux:0x0000 insn:0x00)"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.bytes), c.text);
}

}  // namespace
