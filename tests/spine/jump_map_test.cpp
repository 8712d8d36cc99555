#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "decompiler/JumpMap.h"
#include "standin/insn.h"

namespace {

// Decodes consecutive instructions from `bytes` placed at 0x401000.
std::vector<Instruction> Decode(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> code(bytes);
    std::vector<Instruction> out;
    uint32_t offset = 0;
    while (offset < code.size()) {
        host::insn_t insn;
        int length = host::DecodeInstruction(code.data() + offset, code.size() - offset, 0x401000 + offset, &insn);
        EXPECT_GT(length, 0);
        if (length <= 0) break;
        out.push_back(Instruction::FromHost(insn));
        offset += uint32_t(length);
    }
    return out;
}

std::vector<int> Sources(const JumpRecord& r) { return std::vector<int>(r.sources.begin(), r.sources.end()); }

TEST(JumpMap, ForwardJumpOverAReturnMakesRestoreAndSavePoints) {
    // 0 cmp eax,1 / 1 jz L / 2 ret / 3 L: inc eax / 4 ret
    auto code = Decode({0x83, 0xF8, 0x01, 0x74, 0x01, 0xC3, 0x40, 0xC3});
    ASSERT_EQ(code.size(), 5u);
    auto map = BuildJumpMap(code);
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map[1].target, 3);
    EXPECT_EQ(map[3].kind, kJumpRestorePoint);
    EXPECT_EQ(Sources(map[3]), (std::vector<int>{1}));
    EXPECT_EQ(map[1].kind, kJumpSavePoint);
    EXPECT_EQ(map[1].saves, 1);
}

TEST(JumpMap, FallThroughIsASourceAndOutsideTargetsMeetAtTheLastRecord) {
    // 0 test eax,eax / 1 jnz L / 2 dec eax / 3 L: jmp 0x500000 / 4 ret
    auto code = Decode({0x85, 0xC0, 0x75, 0x01, 0x48, 0xE9, 0xF6, 0xEF, 0x0F, 0x00, 0xC3});
    ASSERT_EQ(code.size(), 5u);
    auto map = BuildJumpMap(code);
    EXPECT_EQ(map[1].target, 3);
    EXPECT_EQ(map[3].kind, kJumpOrdinary);
    EXPECT_EQ(Sources(map[3]), (std::vector<int>{2, 1}));  // fall-through first, then the jump
    EXPECT_EQ(map[3].target, -1);                          // 0x500000 is outside
    EXPECT_EQ(Sources(map[5]), (std::vector<int>{3}));
    EXPECT_EQ(map[1].kind, kJumpOrdinary);
}

TEST(JumpMap, BackwardJumpAfterATransferIsNoRestorePoint) {
    // 0 L: inc eax / 1 jmp L ; the target is the first instruction
    auto code = Decode({0x40, 0xEB, 0xFD});
    auto map = BuildJumpMap(code);
    EXPECT_EQ(map[1].target, 0);
    EXPECT_EQ(map[0].kind, kJumpOrdinary);
    EXPECT_EQ(Sources(map[0]), (std::vector<int>{1}));
}

TEST(JumpMap, ChainsOfRestorePointsSaveAtTheirFirstJump) {
    // 0 jz A / 1 ret / 2 A: jz B / 3 ret / 4 B: ret
    // A is reached only by 0; B only by 2, which is itself inside a restore block.
    auto code = Decode({0x74, 0x01, 0xC3, 0x74, 0x01, 0xC3, 0xC3});
    ASSERT_EQ(code.size(), 5u);
    auto map = BuildJumpMap(code);
    EXPECT_EQ(map[2].kind, kJumpRestorePoint);
    EXPECT_EQ(map[4].kind, kJumpRestorePoint);
    // B's first source is 2, a restore point, so the walk goes on to 0.
    EXPECT_EQ(map[0].kind, kJumpSavePoint);
    EXPECT_EQ(map[0].saves, 2);
}

}  // namespace
