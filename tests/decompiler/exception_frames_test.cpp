// C++ exception frames on the hand-written Visual C++ 6 frames of the idioms
// test program: the function information read into the prolog, the catch
// structure, the TRY / CATCH / CATCH_END markers in the node tree, and
// function information whose counts are out of all proportion.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "decompiler/CatchInfo.h"
#include "decompiler/vFunction.h"
#include "host/bytes.h"
#include "host/segment.h"
#include "ir/NodeLink.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "tests/common/FileBytes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::ErrorLines;
using decompilertest::gLines;
using decompilertest::Program;

constexpr uint32_t kMagic = 0x19930520u;

// The marker types of the node tree in tree order, each with its instruction.
std::vector<std::pair<int32_t, int32_t>> Markers(vFunction& f) {
    std::vector<std::pair<int32_t, int32_t>> found;
    WalkTree(&f.nodes, [&](int, NodeLink* link) {
        if (link->Node && link->Node->Kind == kNodeCatch) {
            found.emplace_back(static_cast<vCatch*>(link->Node)->Type, link->Node->Start);
        }
    });
    return found;
}

int32_t PrologEnd(vFunction& f) { return f.nodes.Next->Node->End; }

TEST(ExceptionFrames, CatchStructureOfTheHandWrittenFrames) {
    Program program("programs/idioms.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    struct Case {
        const char* name;
        int unwindActions;
        int catchBlocks;
    };
    const Case cases[] = {
        {"?GuardedParse@@YAHPBD@Z", 0, 1},  // inline registration, catch (...)
        {"?TwoHandlers@@YAHH@Z", 0, 2},     // catch (int), then catch (...)
        {"?EhPrologCatch@@YAHH@Z", 0, 1},   // the __EH_prolog form
        {"?UnwindOnly@@YAHH@Z", 1, 0},      // an unwind action and no try block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        vFunction* f = Program::Decompile(Program::Address(c.name));
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->decompiled);
        EXPECT_EQ(ErrorLines(gLines), "");
        ASSERT_NE(f->ehProlog, nullptr);
        EXPECT_EQ(f->ehProlog->UnwindActions.Count(), c.unwindActions);
        EXPECT_EQ(f->ehProlog->CatchHandlers.Count(), c.catchBlocks);
        if (c.catchBlocks == 0) {
            EXPECT_EQ(f->catchInfo, nullptr);
            EXPECT_TRUE(Markers(*f).empty());
            continue;
        }
        ASSERT_NE(f->catchInfo, nullptr);
        const CatchInfo& info = *f->catchInfo;
        ASSERT_EQ(int(info.catches.size()), c.catchBlocks);
        // Without a debug symbol the try point is the first instruction after the prolog.
        EXPECT_EQ(info.tryPoint, PrologEnd(*f) + 1);
        int32_t previousReturn = info.tryPoint;
        std::vector<std::pair<int32_t, int32_t>> expected = {{kCatchTry, -1}};
        for (const auto& [first, ret] : info.catches) {
            // Each catch block has a return of its own, which is no function return.
            EXPECT_GT(first, previousReturn);
            EXPECT_GT(ret, first);
            EXPECT_EQ(f->instructions[size_t(ret)].itype(), host::I_retn);
            EXPECT_TRUE(f->IsCatchReturn(ret));
            EXPECT_FALSE(f->IsCatchReturn(first));
            previousReturn = ret;
            expected.emplace_back(kCatchCatch, -1);
        }
        EXPECT_EQ(info.resumeAt, info.catches.back().second + 1);
        EXPECT_TRUE(f->IsFirstCatchEntry(info.catches.front().first - 1));
        EXPECT_FALSE(f->IsFirstCatchEntry(info.catches.front().first));
        expected.emplace_back(kCatchEnd, -1);
        // Markers in order: TRY, one CATCH per block, CATCH_END after the last block.
        std::vector<std::pair<int32_t, int32_t>> markers = Markers(*f);
        ASSERT_EQ(markers.size(), expected.size());
        for (size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i].first, expected[i].first) << i;
        EXPECT_EQ(markers.back().second, info.resumeAt);
        // A CATCH marker takes the place of the jump before its block.
        EXPECT_LT(markers[1].second, info.catches.front().first);
    }
}

// Every word of the function information that counts entries set to
// 0xFFFFFFFF: the reads stay bounded and the functions still decompile or
// fail with a message.
TEST(ExceptionFrames, HugeCountsStayBounded) {
    std::filesystem::path image = std::filesystem::path(QUARNIX_TEST_DATA) / "programs" / "idioms.exe";
    std::string text = test_files::ReadFile(image);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_FALSE(bytes.empty());
    int patched = 0;
    const char* const names[] = {"?GuardedParse@@YAHPBD@Z", "?TwoHandlers@@YAHH@Z", "?EhPrologCatch@@YAHH@Z",
                                 "?UnwindOnly@@YAHH@Z"};
    std::vector<uint32_t> starts;  // the patched image is analysed without its debug information
    {
        Program program("programs/idioms.exe");
        ASSERT_TRUE(program.ok()) << program.error();
        for (const char* name : names) starts.push_back(Program::Address(name));
        auto fileOffset = [](uint32_t address) -> long {
            const host::segment_t* s = host::getseg(address);
            if (!s || address - s->startEA >= s->rawSize) return -1;
            return long(s->rawOffset + (address - s->startEA));
        };
        auto setAll = [&](uint32_t address) {
            long at = fileOffset(address);
            if (at < 0 || size_t(at) + 4 > bytes.size()) return;
            std::memset(bytes.data() + at, 0xFF, 4);
            ++patched;
        };
        for (size_t n = 0; n < host::get_segm_qty(); ++n) {
            const host::segment_t* s = host::getnseg(n);
            if (s->IsCode()) continue;
            for (uint32_t a = s->startEA; a + 28 <= s->startEA + s->rawSize; a += 4) {
                if (host::get_long(a) != kMagic) continue;
                uint32_t tryMap = host::get_long(a + 16);
                uint32_t tryCount = host::get_long(a + 12);
                for (uint32_t t = 0; t < tryCount && t < 4; ++t) setAll(tryMap + t * 20 + 12);
                setAll(a + 4);
                setAll(a + 12);
            }
        }
    }
    ASSERT_GE(patched, 8);
    Program program("idioms.exe", bytes);
    ASSERT_TRUE(program.ok()) << program.error();
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Capture capture;
        vFunction* f = Program::Decompile(starts[i]);
        ASSERT_NE(f, nullptr);
        // Without its name the __EH_prolog form is not recognised.
        if (i != 2) {
            ASSERT_NE(f->ehProlog, nullptr);
            EXPECT_LE(f->ehProlog->UnwindActions.Count(), 1024);
            EXPECT_LE(f->ehProlog->CatchHandlers.Count(), 1024);
        }
        if (!f->decompiled) {
            EXPECT_NE(ErrorLines(gLines), "");
        }
    }
}

}  // namespace
