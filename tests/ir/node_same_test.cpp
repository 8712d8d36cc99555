// IsSame: nodes hold the same code when kind, length and every instruction
// (type and operands) agree.
#include <gtest/gtest.h>

#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "tests/ir/NodeFixtures.h"

namespace {

using irtest::Decode;

TEST(NodeSame, InstructionsDecideAfterKindAndLength) {
    const std::vector<Instruction> table = {
        Decode({0x8B, 0x01}, 0x1000),                    // 0 mov eax, [ecx]
        Decode({0x8B, 0x02}, 0x1002),                    // 1 mov eax, [edx]
        Decode({0x8B, 0x01}, 0x1004),                    // 2 mov eax, [ecx]
        Decode({0x8B, 0x41, 0x08}, 0x1006),              // 3 mov eax, [ecx+8]
        Decode({0x8B, 0x41, 0x0C}, 0x1009),              // 4 mov eax, [ecx+0Ch]
        Decode({0x8B, 0x04, 0x8A}, 0x100C),              // 5 mov eax, [edx+ecx*4]
        Decode({0x8B, 0x04, 0x4A}, 0x100F),              // 6 mov eax, [edx+ecx*2]
        Decode({0x8B, 0x04, 0x8A}, 0x1012),              // 7 mov eax, [edx+ecx*4]
        Decode({0x83, 0xC0, 0x01}, 0x1015),              // 8 add eax, 1
        Decode({0x83, 0xC0, 0x02}, 0x1018),              // 9 add eax, 2
        Decode({0x83, 0xC0, 0x01}, 0x101B),              // 10 add eax, 1
        Decode({0x66, 0x8B, 0x01}, 0x101E),              // 11 mov ax, [ecx]
        Decode({0xC3}, 0x1021),                          // 12 retn
    };
    struct Row {
        int kindA, startA, endA, kindB, startB, endB;
        bool same;
    };
    const Row rows[] = {
        {kNodeDummy, 0, 0, kNodeDummy, 2, 2, true},
        {kNodeDummy, 0, 0, kNodeDummy, 1, 1, false},   // [ecx] and [edx]
        {kNodeDummy, 0, 0, kNodeAsm, 2, 2, false},     // kinds differ
        {kNodeDummy, 0, 0, kNodeDummy, 2, 3, false},   // lengths differ
        {kNodeDummy, 3, 3, kNodeDummy, 4, 4, false},   // displacements differ
        {kNodeDummy, 5, 5, kNodeDummy, 7, 7, true},
        {kNodeDummy, 5, 5, kNodeDummy, 6, 6, false},   // scales differ
        {kNodeDummy, 8, 8, kNodeDummy, 10, 10, true},
        {kNodeDummy, 8, 8, kNodeDummy, 9, 9, false},   // immediates differ
        {kNodeDummy, 0, 0, kNodeDummy, 11, 11, false}, // widths differ
        {kNodeDummy, 0, 0, kNodeDummy, 12, 12, false}, // instruction types differ
        {kNodeDummy, 8, 9, kNodeDummy, 10, 11, false},
        {kNodeDummy, 12, 13, kNodeDummy, 11, 12, false},  // runs past the table
    };
    for (const Row& row : rows) {
        vDummy a(row.startA, row.endA, kAdjustDone);
        a.Kind = row.kindA;
        vDummy b(row.startB, row.endB, kAdjustDone);
        b.Kind = row.kindB;
        EXPECT_EQ(a.IsSame(b, table), row.same) << row.startA << " vs " << row.startB;
    }
    vIfElse jumpA(kNodeJmp, 8, 8, kAdjustDone);
    vIfElse jumpB(kNodeJmp, 10, 10, kAdjustDone);
    EXPECT_TRUE(jumpA.IsSame(jumpB, table));
}

// Operand equality as the structuring passes ask it of single operands; a
// missing second operand is never equal.
TEST(NodeSame, OperandEquality) {
    const std::vector<Instruction> table = {
        Decode({0x8B, 0x41, 0x08}, 0x1000),  // 0 mov eax, [ecx+8]
        Decode({0x89, 0x41, 0x08}, 0x1003),  // 1 mov [ecx+8], eax
        Decode({0x8B, 0x42, 0x08}, 0x1006),  // 2 mov eax, [edx+8]
        Decode({0x66, 0x8B, 0x41, 0x08}, 0x1009),  // 3 mov ax, [ecx+8]
        Decode({0x6A, 0x05}, 0x100D),        // 4 push 5
        Decode({0x6A, 0x06}, 0x100F),        // 5 push 6
        Decode({0xF7, 0xD8}, 0x1011),        // 6 neg eax
        Decode({0x83, 0xE8, 0x05}, 0x1013),  // 7 sub eax, 5
    };
    auto op = [&](int instruction, int operand) -> const host::op_t* {
        const Instruction& record = table[static_cast<size_t>(instruction)];
        return operand < record.opCount ? &record.ops[operand] : nullptr;
    };
    struct Row {
        int insnA, opA, insnB, opB;
        bool same;
    };
    const Row rows[] = {
        {0, 1, 1, 0, true},    // [ecx+8] read and written
        {0, 0, 1, 1, true},    // eax
        {0, 1, 2, 1, false},   // [ecx+8] and [edx+8]
        {0, 0, 3, 0, false},   // eax and ax
        {0, 1, 3, 1, false},   // dword and word memory
        {4, 0, 4, 0, true},
        {4, 0, 5, 0, false},   // immediates 5 and 6
        {6, 0, 7, 0, true},    // eax of a one-operand instruction
        {7, 0, 6, 1, false},   // neg has no second operand
        {4, 0, 7, 1, true},    // the immediate 5 of push and of sub
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SameOperand(op(row.insnA, row.opA), op(row.insnB, row.opB)), row.same)
            << row.insnA << ":" << row.opA << " vs " << row.insnB << ":" << row.opB;
    }
    EXPECT_FALSE(SameOperand(nullptr, nullptr));
}

}  // namespace
