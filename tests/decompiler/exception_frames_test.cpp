// C++ exception frames on the hand-written Visual C++ 6 frames of the idioms
// test program: the function information read into the prolog, the catch
// structure, the TRY / CATCH / CATCH_END markers in the node tree,
// function information whose counts are out of all proportion, a newer
// compiler's handler stub, and the placing of one marker.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "decompiler/CatchInfo.h"
#include "decompiler/ExceptionFrames.h"
#include "decompiler/vFunction.h"
#include "host/bytes.h"
#include "host/segment.h"
#include "ir/NodeLink.h"
#include "ir/vBlock.h"
#include "ir/vIfElse.h"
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


// A newer compiler's handler stub opens with nops and a security-cookie
// check; the function information (a later version of the record) is what
// the last `mov eax, imm` before the stub's jump loads. Its unwind actions
// are read and, without a try block, the function gets no catch structure.
TEST(ExceptionFrames, StubWithACookieCheck) {
    Program program("corpus/msvc/xcpt4.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    vFunction* f = Program::Decompile(0x401190);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->decompiled);
    EXPECT_EQ(ErrorLines(gLines), "");
    ASSERT_NE(f->ehProlog, nullptr);
    EXPECT_EQ(f->ehProlog->FrameData, 0x406595u);
    ASSERT_EQ(f->ehProlog->UnwindActions.Count(), 2);
    EXPECT_EQ(f->ehProlog->UnwindActions[0], 0x406580u);
    EXPECT_EQ(f->ehProlog->UnwindActions[1], 0x406588u);
    EXPECT_TRUE(f->ehProlog->CatchHandlers.Empty());
    EXPECT_EQ(f->catchInfo, nullptr);
}


// "KIND start-end" of each top-level node.
std::string Layout(vFunction& f) {
    std::string out;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next) {
        if (!out.empty()) out += " | ";
        out += std::string(NodeKindName(link->Node->Kind)) + " " + std::to_string(link->Node->Start) + "-" +
               std::to_string(link->Node->End);
    }
    return out;
}

TEST(ExceptionFrames, PlaceCatchNodeCases) {
    struct Case {
        const char* what;
        void (*build)(NodeLink*);
        int32_t at;
        const char* expected;
    };
    const Case cases[] = {
        {"a jump before the node gives way to the marker",
         [](NodeLink* l) {
             Append(l, new vDummy(0, 3, kAdjustNotStart));
             auto* jump = new vIfElse(kNodeJmp, 4, 5, kAdjustNotStart);
             jump->Jmp = 9;
             Append(l, jump);
             Append(l, new vDummy(6, 8, kAdjustNotStart));
         },
         6, "DUMMY 0-3 | CATCH 4-5 | DUMMY 6-8"},
        {"a DUMMY starting at the marker is replaced",
         [](NodeLink* l) { Append(l, new vDummy(0, 3, kAdjustNotStart)); }, 0, "CATCH 0-3"},
        {"a DUMMY running into the marker ends before it",
         [](NodeLink* l) { Append(l, new vDummy(0, 5, kAdjustNotStart)); }, 3, "DUMMY 0-2 | CATCH 3-5"},
        {"another node starting at the marker starts after it",
         [](NodeLink* l) { Append(l, new vReturn(2, 6, kAdjustNotStart)); }, 2, "CATCH 2-2 | RETURN 3-6"},
        {"another node starting before the marker: the marker takes the instructions before",
         [](NodeLink* l) { Append(l, new vReturn(2, 6, kAdjustNotStart)); }, 4, "CATCH 2-3 | RETURN 4-6"},
        {"no node covers the instruction",
         [](NodeLink* l) {
             Append(l, new vDummy(0, 1, kAdjustNotStart));
             Append(l, new vDummy(5, 6, kAdjustNotStart));
         },
         3, "DUMMY 0-1 | CATCH 3-3 | DUMMY 5-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vFunction f(0x401000, 0x401100);
        c.build(&f.nodes);
        PlaceCatchNode(f, new vCatch(kCatchCatch), c.at);
        EXPECT_EQ(Layout(f), c.expected);
    }
}

}  // namespace
