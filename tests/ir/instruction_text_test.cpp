// The text of instructions in messages, decoded by the stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/InstructionText.h"
#include "host/insn.h"
#include "standin/insn.h"

namespace {

// Decodes at 0x401000 so that relative targets can be checked. For example, E8 FB 0F 00 00 is 5
// bytes long, and 0x401005 + 0xFFB gives call 0x00402000. EXPECT_GT reports a failed decode but
// still returns the text.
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
    // The cases show how numbers print. Values below 10 are decimal (push 9). Larger ones are hex
    // with an h suffix and a leading 0 before a letter digit (0Ah, 0FCh). A sign-extended -1
    // prints as 0FFFFFFFFh, and the displacement F8 as ebp + 0FFFFFFF8h. Memory operands name
    // their segment: ss over ebp or esp, ds otherwise, and fs when the prefix sets it. The F3 and
    // F2 prefixes show as aux 0x0002 and 0x0004.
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
        {{0x8B, 0x45, 0xF8}, "0x00401000: mov eax, ss:[ebp + 0FFFFFFF8h] (aux:0x0000 insn:0x00)"},
        {{0x6A, 0x09}, "0x00401000: push 9 (aux:0x0000 insn:0x00)"},
        {{0x6A, 0x0A}, "0x00401000: push 0Ah (aux:0x0000 insn:0x00)"},
        {{0x68, 0x34, 0x12, 0x00, 0x00}, "0x00401000: push 1234h (aux:0x0000 insn:0x00)"},
        {{0x6A, 0xFF}, "0x00401000: push 0FFFFFFFFh (aux:0x0000 insn:0x00)"},
        {{0xE8, 0xFB, 0x0F, 0x00, 0x00}, "0x00401000: call 0x00402000 (aux:0x0000 insn:0x00)"},
        {{0x74, 0x02}, "0x00401000: jz 0x00401004 (aux:0x0000 insn:0x00)"},
        {{0xD9, 0xC1}, "0x00401000: fld st, st(1) (aux:0x0000 insn:0x00)"},
        {{0xDC, 0xC2}, "0x00401000: fadd st(2), st (aux:0x0000 insn:0x00)"},
        {{0xF3, 0xA5}, "0x00401000: movs es:[edi], ds:[esi] (aux:0x0002 insn:0x00)"},
        {{0xF2, 0xAE}, "0x00401000: scas al, es:[edi] (aux:0x0004 insn:0x00)"},
        {{0xFF, 0x24, 0x85, 0x00, 0x10, 0x40, 0x00},
         "0x00401000: jmpni ds:0x00401000[eax*4] (aux:0x0000 insn:0x00)"},
        {{0x66, 0x0F, 0x6E, 0xC0}, "0x00401000: movd o_xmmreg, eax (aux:0x0000 insn:0x00)"},
        {{0x99}, "0x00401000: cdq (aux:0x0000 insn:0x00)"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(c.bytes), c.text);
}

// The second argument of OperandText decides whether the segment prefix is printed. A default op_t
// prints o_void. The name tables answer "?" past their ends: register 40 and FPU register 10.
TEST(InstructionText, OperandsWithoutSegmentAndRegisterNames) {
    host::insn_t insn;
    std::vector<uint8_t> bytes = {0x8B, 0x44, 0x8E, 0x04};  // mov eax, [esi + ecx*4 + 4]
    ASSERT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), 0x401000, &insn), 0);
    EXPECT_EQ(OperandText(insn.Operands[1], false), "[esi + ecx*4 + 4]");
    EXPECT_EQ(OperandText(insn.Operands[1], true), "ds:[esi + ecx*4 + 4]");
    host::op_t none;
    EXPECT_EQ(OperandText(none, true), "o_void");
    EXPECT_STREQ(RegisterName(20), "ah");
    EXPECT_STREQ(RegisterName(33), "fs");
    EXPECT_STREQ(RegisterName(40), "?");
    EXPECT_STREQ(FpuRegisterName(8), "ctrl");
    EXPECT_STREQ(FpuRegisterName(9), "stat");
    EXPECT_STREQ(FpuRegisterName(10), "?");
}

// Each accessor answers -1 when the operand lacks that part, such as RegisterNumber of a memory
// operand or SegmentRegister of a register. Absent addresses and immediates give kNoOperandValue
// instead. The F8 byte becomes the displacement -8.
TEST(InstructionText, OperandAccessors) {
    host::insn_t insn;
    std::vector<uint8_t> bytes = {0x64, 0x8B, 0x44, 0x8E, 0xF8};  // mov eax, fs:[esi + ecx*4 - 8]
    ASSERT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), 0x401000, &insn), 0);
    const host::op_t& reg = insn.Operands[0];
    const host::op_t& mem = insn.Operands[1];
    EXPECT_EQ(RegisterNumber(reg), 8);
    EXPECT_EQ(RegisterNumber(mem), -1);
    EXPECT_EQ(SegmentRegister(mem), 33);
    EXPECT_EQ(SegmentRegister(reg), -1);
    EXPECT_EQ(BaseRegister(mem), 14);
    EXPECT_EQ(IndexRegister(mem), 9);
    EXPECT_EQ(IndexScale(mem), 4);
    EXPECT_EQ(Displacement(mem), -8);
    EXPECT_EQ(OperandAddress(mem), kNoOperandValue);
    EXPECT_EQ(OperandImmediate(reg), kNoOperandValue);
    // An fs-based operand over esi is not counted as stack based. The ebp-based operand below is
    // counted only when the second argument is true.
    EXPECT_FALSE(IsStackBased(mem, true));
    bytes = {0x8B, 0x45, 0x08};  // mov eax, [ebp + 8]
    ASSERT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), 0x401000, &insn), 0);
    EXPECT_TRUE(IsStackBased(insn.Operands[1], true));
    EXPECT_FALSE(IsStackBased(insn.Operands[1], false));
    EXPECT_EQ(SegmentRegister(insn.Operands[1]), 31);  // the default ss
}

}  // namespace
