// The whole-program run inside the host: the entry function's name sets, the
// error list, and a cancel in the module loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "host/functions.h"
#include "host/items.h"
#include "plugin/RunProgress.h"
#include "plugin/WholeProgram.h"
#include "tests/spine/DriverFixture.h"
#include "tests/standin/pe_builder.h"

namespace {

// Where "_main" and "main" stand among the names tried first.
TEST(EntryNames, LinkerVersionOrdersTheNameSets) {
    auto position = [](int version, const std::string& name) {
        std::vector<EntryName> names = EntryNamesForLinker(version);
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i].name) return int(i);
        return -1;
    };
    struct Case {
        int version;
        bool decoratedFirst;
    };
    for (Case c : {Case{6, true}, Case{7, true}, Case{8, false}, Case{9, false}}) {
        EXPECT_EQ(position(c.version, "_main") < position(c.version, "main"), c.decoratedFirst) << c.version;
        EXPECT_EQ(EntryNamesForLinker(c.version).size(), 6u);
    }
    std::vector<EntryName> six = EntryNamesForLinker(6);
    EXPECT_STREQ(six[0].name, "_WinMain@16");
    EXPECT_EQ(six[0].kind, 2);
    EXPECT_STREQ(six[2].name, "_wmain");
    EXPECT_EQ(six[2].kind, 1);
    for (int version : {-1, 5, 10, 11, 12, 14}) EXPECT_TRUE(EntryNamesForLinker(version).empty()) << version;
}

struct WholeProgramTest : DriverTest {
    void TearDown() override {
        gRunProgressHook = nullptr;
        host::ClearCancelRequest();
        DriverTest::TearDown();
    }
    bool Run() { return DecompileAllCommand(nullptr); }
};

// With both names given to different functions, the linker version decides
// which one is the entry function; the debug information then has to agree.
TEST_F(WholeProgramTest, EntryNameFollowsTheLinkerVersion) {
    Open("shapes");  // linker 6
    uint32_t main = Address("_main");
    uint32_t other = Address("?Area@Rectangle@@UBEHXZ");
    ASSERT_TRUE(host::set_name(other, "main", 0));
    ASSERT_EQ(host::get_name_ea(host::BADADDR, "main"), other);
    uint32_t found = 0;
    EXPECT_EQ(FindMainFunction(&found), 1);
    EXPECT_EQ(found, main);
    EXPECT_EQ(gDriver->mainKind, 0);
}

TEST_F(WholeProgramTest, DebugInfoMustAgreeWithTheEntryName) {
    Open("control");  // linker 8: the plain set first
    uint32_t other = Address("?SumArray@@YAHPBHH@Z");
    uint32_t main = host::get_name_ea(host::BADADDR, "main");
    ASSERT_NE(main, host::BADADDR);
    uint32_t found = 0;
    EXPECT_EQ(FindMainFunction(&found), 1);
    EXPECT_EQ(found, main);
    // "main" now names another function than the debug information's main.
    ASSERT_TRUE(host::set_name(main, "", 0));
    ASSERT_TRUE(host::set_name(other, "main", 0));
    EXPECT_EQ(FindMainFunction(&found), 0);
    EXPECT_NE(output.find("Error: Debug info does not correspond to executed file!\n"), std::string::npos) << output;
}

// A function whose pipeline had to correct its bounds counts as an error and
// keeps its log.
TEST_F(WholeProgramTest, CorrectedBoundsCountAsAnError) {
    Open("statements");
    uint32_t start = Address("?Blend@@YAHHHH@Z");
    ASSERT_TRUE(host::func_setend(start, host::get_item_end(start)));

    EXPECT_TRUE(Run());
    EXPECT_TRUE(gDriver->errorFunctions.Contains(start));
    EXPECT_FALSE(gDriver->decompiledFunctions.Contains(start));
    vFunction* f = FindFunction(start);
    ASSERT_TRUE(f);
    EXPECT_TRUE(fs::exists(root / "ErrorLogs" / (f->fileBase + ".log")));
    EXPECT_FALSE(fs::exists(root / "Temp" / (f->fileBase + ".log")));
    std::string log = ReadFile(root / "ErrorLogs" / "Quarnix.log");
    EXPECT_NE(log.find("Info:  Brenvik: List of error functions...\nInfo:  \t" + f->Label() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error in functions   - " + std::to_string(gDriver->errorFunctions.Count())),
              std::string::npos);
    EXPECT_FALSE(fs::exists(root / "Quarnix.log"));
}

// A constructor brings the virtual functions of its class with it; those of
// other classes are left.
TEST_F(WholeProgramTest, AConstructorBringsItsVirtualFunctions) {
    Open("shapes");
    gSingleFunctionMode = 0;
    gWaitBox = 1;
    EXPECT_EQ(DecompileAndFollow(Address("??0Rectangle@@QAE@PBDHH@Z")), 1);
    gWaitBox = 0;
    for (const char* name : {"?Area@Rectangle@@UBEHXZ", "?Perimeter@Rectangle@@UBEHXZ", "?Kind@Rectangle@@UBEPBDXZ",
                             "?Scale@Rectangle@@UAEXH@Z"}) {
        EXPECT_TRUE(gDriver->decompiledFunctions.Contains(Address(name))) << name;
    }
    // Shape's own come through Shape's constructor, which Rectangle's calls.
    EXPECT_TRUE(gDriver->decompiledFunctions.Contains(Address("?Kind@Shape@@UBEPBDXZ")));
    for (const char* name : {"?Area@Circle@@UBEHXZ", "?Kind@Square@@UBEPBDXZ", "?Kind@Triangle@@UBEPBDXZ"}) {
        EXPECT_FALSE(gDriver->decompiledFunctions.Contains(Address(name))) << name;
    }
}

// A cancel seen after a module ends the module loop there: no headers, no
// "++ DONE ++", and the driver log stays in the output root.
TEST_F(WholeProgramTest, CancelInTheModuleLoop) {
    Open("statements");
    static int modulesSeen;
    modulesSeen = 0;
    gRunProgressHook = [](const RunProgress& progress) {
        if (progress.modulesDone > 0 && ++modulesSeen == 1) host::RequestCancel();
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(modulesSeen, 1);
    EXPECT_GT(gDriver->decompiledFunctions.Count(), 1);
    EXPECT_EQ(gDriver->headerFiles, 0);
    EXPECT_EQ(gWaitBox, 0);
    std::string log = ReadFile(root / "Quarnix.log");
    EXPECT_NE(log.find("Info:  Create source files...\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("++ DONE ++"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(root / "ErrorLogs" / "Quarnix.log"));
    EXPECT_EQ(output.find("Brenvik: Distribution of types on modules..."), std::string::npos);
}

// A call chain of the analysed program as long as the walk goes: each
// function calls the next. The walk visits them in order, and the native
// stack stays where it was at the first function (a recursive walk would
// grow it with every level of the chain).
TEST(CallChain, TheWalkKeepsOneNativeDepthAlongALongChain) {
    constexpr uint32_t kLength = 300, kBase = 0x401000, kStride = 16;
    std::vector<uint8_t> code(kLength * kStride, 0xCC);
    for (uint32_t i = 0; i < kLength; ++i) {
        uint8_t* at = code.data() + i * kStride;
        const uint8_t prolog[] = {0x55, 0x8B, 0xEC};  // push ebp / mov ebp, esp
        std::copy(prolog, prolog + 3, at);
        uint8_t* tail = at + 3;
        if (i + 1 < kLength) {
            uint32_t from = kBase + i * kStride + 3, rel = kBase + (i + 1) * kStride - (from + 5);
            const uint8_t call[] = {0xE8, uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)};
            std::copy(call, call + 5, tail);
            tail += 5;
        }
        tail[0] = 0x5D;  // pop ebp
        tail[1] = 0xC3;  // ret
    }
    standin_test::TestImage image;
    image.linkerMajor = 8;
    image.sections.push_back(standin_test::TestSection{".text", 0x1000, 0, code, 0x60000020});
    fs::path folder = fs::path(::testing::TempDir()) / "spine_call_chain";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::vector<uint8_t> bytes = image.Build();
        std::ofstream(folder / "chain.exe", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    std::streamsize(bytes.size()));
    }
    host::AnalysisOptions options;
    options.imagePath = (folder / "chain.exe").string();
    options.outputFolder = (folder / "out").string();
    host::AnalysisReport report;
    std::string error;
    ASSERT_TRUE(host::AnalyseImage(options, &report, &error)) << error;
    host::SetOutputSink([](const char*) {});
    gSingleFunctionMode = 0;
    CreateDriver();
    gDriver->LoadDebugInfo();  // there is none: the whole of .text is the user code

    static std::vector<uintptr_t> depths;
    depths.clear();
    gRunProgressHook = [](const RunProgress&) {
        int here = 0;
        depths.push_back(reinterpret_cast<uintptr_t>(&here));
    };
    gWaitBox = 1;
    EXPECT_EQ(DecompileAndFollow(kBase), 1);
    gWaitBox = 0;
    gRunProgressHook = nullptr;

    ASSERT_EQ(gDriver->decompiledFunctions.Count(), int(kLength));
    for (uint32_t i = 0; i < kLength; ++i) EXPECT_EQ(gDriver->decompiledFunctions[int(i)], kBase + i * kStride);
    ASSERT_EQ(depths.size(), size_t(kLength));
    EXPECT_EQ(*std::min_element(depths.begin(), depths.end()), *std::max_element(depths.begin(), depths.end()));
    CloseDriverAndDatabase();
}

}  // namespace
