#include <gtest/gtest.h>

#include <memory>

#include "debuginfo/vCVInfo.h"
#include "decompiler/JumpThunks.h"
#include "output/vModule.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/vBrenvik.h"
#include "standin/database.h"
#include "standin/imagehlp.h"
#include "standin/names.h"
#include "standin/pe_image.h"
#include "tests/standin/pe_builder.h"

namespace {

using standin_test::TestImage;
using standin_test::TestSection;

// .text at 0x401000:
//   A 0x401000: jmp B        B 0x401008: jmp F        F 0x401010: push ebp / mov ebp,esp / pop ebp / ret
//   L1 0x401020: jmp L2      L2 0x401028: jmp L1      (a loop of thunks)
//   C 0x401030: jmp [0x402000] (an import slot in .rdata)
constexpr uint32_t A = 0x401000, B = 0x401008, F = 0x401010, L1 = 0x401020, L2 = 0x401028, C = 0x401030;

std::vector<uint8_t> Code() {
    std::vector<uint8_t> code(0x40, 0xCC);
    auto jmp = [&](uint32_t from, uint32_t to) {
        uint32_t rel = to - (from + 5);
        uint8_t bytes[5] = {0xE9, uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)};
        std::copy(bytes, bytes + 5, code.begin() + (from - 0x401000));
    };
    jmp(A, B);
    jmp(B, F);
    const uint8_t body[] = {0x55, 0x8B, 0xEC, 0x5D, 0xC3};
    std::copy(body, body + 5, code.begin() + (F - 0x401000));
    jmp(L1, L2);
    jmp(L2, L1);
    const uint8_t indirect[] = {0xFF, 0x25, 0x00, 0x20, 0x40, 0x00};
    std::copy(indirect, indirect + 6, code.begin() + (C - 0x401000));
    return code;
}

struct ThunkTest : ::testing::Test {
    void SetUp() override {
        TestImage image;
        image.sections.push_back(TestSection{".text", 0x1000, 0, Code(), 0x60000020});
        image.sections.push_back(TestSection{".rdata", 0x2000, 0, std::vector<uint8_t>(16, 0), 0x40000040});
        std::string error;
        auto pe = host::PeImage::FromBytes(image.Build(), "thunks.exe", &error);
        ASSERT_TRUE(pe) << error;
        ASSERT_TRUE(host::OpenDatabase(std::move(pe), &error)) << error;
        host::ClearNames();
    }
    void TearDown() override {
        delete gCVInfo;
        host::ClearNames();
        host::CloseDatabase();
    }
    // A debug-information module covering the whole of .text.
    void CoverTextWithAModule() {
        CreateDebugInfoRoot();
        gCVInfo->ReadSections(host::DebugInformationOf(host::CurrentDatabase()->image()));
        vModule* module = gCVInfo->Modules().Add(std::make_unique<vModule>("thunks.obj", gCVInfo->Sections()));
        module->AddRange(gCVInfo->Sections().IndexByName(".text"), 0x401000, 0x40);
        ASSERT_TRUE(DebugModuleCovers(F));
    }
};

TEST_F(ThunkTest, WithoutDebugInformationEveryJumpIsAThunk) {
    EXPECT_EQ(ResolveThunk(A), F);
    EXPECT_EQ(ResolveThunk(B), F);
    EXPECT_EQ(ResolveThunk(F), F);
    EXPECT_EQ(ResolveThunk(C), 0x402000u);  // through memory to the slot, outside .text
}

// A jump through a pointer variable resolves to the variable; the driver
// then must not turn the variable into code.
TEST_F(ThunkTest, OnlyCodeSectionsBecomeCode) {
    EXPECT_EQ(MakeCode(F), 1);
    EXPECT_EQ(MakeCode(0x402000u), 0);
    EXPECT_EQ(MakeCode(0x403000u), 0);  // no section at all
}

TEST_F(ThunkTest, ALoopOfThunksEndsAtTheFirstAddressSeenTwice) {
    EXPECT_EQ(ResolveThunk(L1), L2);
    EXPECT_EQ(ResolveThunk(L2), L1);
}

// The call tracer's walk: the same chain, with the is-code flag.
TEST_F(ThunkTest, CallTargetsFollowTheChain) {
    struct Case {
        uint32_t from;
        uint32_t to;
        int32_t isCode;
    };
    const Case cases[] = {
        {A, F, 1}, {B, F, 1}, {F, F, 1},
        {L1, L2, 1}, {L2, L1, 1},      // thunks jumping to each other
        {C, 0x402000u, 0},             // to the import slot
        {0x402008u, 0x402008u, 0},     // not in .text: nothing is decoded
    };
    for (const Case& c : cases) {
        uint32_t address = c.from;
        int32_t isCode = -1;
        FollowJumpThunks(&address, &isCode);
        EXPECT_EQ(address, c.to) << std::hex << c.from;
        EXPECT_EQ(isCode, c.isCode) << std::hex << c.from;
    }
    // Inside a module a decorated name stops the walk at the jump.
    CoverTextWithAModule();
    ASSERT_TRUE(host::set_name(B, "?Forward@@YAXXZ", 0));
    uint32_t address = A;
    int32_t isCode = 0;
    FollowJumpThunks(&address, &isCode);
    EXPECT_EQ(address, B);
    // A "j_" name is a thunk the call goes through.
    ASSERT_TRUE(host::set_name(B, "j_Forward", 0));
    address = A;
    FollowJumpThunks(&address, &isCode);
    EXPECT_EQ(address, F);
    EXPECT_EQ(isCode, 1);
}

TEST_F(ThunkTest, NamesDecideInsideAModule) {
    CoverTextWithAModule();
    // Unnamed jumps without a prototype are thunks.
    EXPECT_EQ(ResolveThunk(A), F);
    // A decorated name makes B a function of its own: resolution stops there.
    ASSERT_TRUE(host::set_name(B, "?Forward@@YAXXZ", 0));
    EXPECT_EQ(ResolveThunk(A), B);
    EXPECT_EQ(ResolveThunk(B), B);
    // "j_" names and _WinMain@16 stay thunks; another plain name without a
    // prototype is a thunk too.
    ASSERT_TRUE(host::set_name(B, "j_Forward", 0));
    EXPECT_EQ(ResolveThunk(A), F);
    ASSERT_TRUE(host::set_name(A, "_WinMain@16", 0));
    EXPECT_EQ(ResolveThunk(A), F);
}

}  // namespace
