#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "debuginfo/vCVInfo.h"
#include "support/FileBase.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/items.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/Plugin.h"
#include "plugin/vBrenvik.h"
#include "standin/analysis.h"
#include "standin/functions.h"
#include "standin/host_info.h"
#include "standin/names.h"
#include "standin/ui.h"
#include "support/text.h"
#include "symbols/vSymTypeFunction.h"
#include "tests/common/FileBytes.h"
#include "tests/spine/DriverFixture.h"

namespace {

TEST_F(DriverTest, SingleFunctionWritesFoldersLogsAndCpp) {
    Open("shapes");
    EXPECT_TRUE(fs::is_directory(root / "Temp"));
    EXPECT_TRUE(fs::is_directory(root / "ErrorLogs"));
    EXPECT_TRUE(fs::exists(root / "ErrorLogs" / "AllModules.log"));
    EXPECT_TRUE(fs::exists(root / "ErrorLogs" / "AllConstants.log"));
    EXPECT_TRUE(fs::exists(root / "Quarnix.log"));

    // A function the tracer follows without calls.
    vFunction* f = Decompile(Address("?Area@Rectangle@@UBEHXZ"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->decompiled);
    // A lastSkipped of 0 means the driver did not skip the function; SkipRules below expects 1 for
    // the skipped cases.
    EXPECT_EQ(lastSkipped, 0);
    std::string log = ReadFile(root / "Temp" / "Rectangle__Area.log");
    // Each find returns the first occurrence of a section header, so comparing the positions
    // checks that sections 000, blk and c00 appear in that order.
    size_t s000 = log.find("  Section 000\n"), sblk = log.find("  Section blk\n"), sc00 = log.find("  Section c00\n");
    ASSERT_NE(s000, std::string::npos);
    ASSERT_NE(sblk, std::string::npos);
    ASSERT_NE(sc00, std::string::npos);
    EXPECT_LT(s000, sblk);
    EXPECT_LT(sblk, sc00);
    std::string cpp = ReadFile(root / "Temp" / "Rectangle__Area.cpp");
    std::string prototype = f->DeclarationText();
    const std::string body = "\treturn this->height_ * this->width_;";
    // The text file must be exactly the declaration, an opening brace, the single body line with a
    // leading tab, and a closing brace, each ending in a newline.
    EXPECT_EQ(cpp, prototype + "\n{\n" + body + "\n}\n");
    // The function's text reaches the output window too, line by line.
    EXPECT_NE(output.find("Info:  " + prototype + "\nInfo:  {\nInfo:  "), std::string::npos) << output;
    EXPECT_NE(output.find("this->height_ * this->width_;\nInfo:  }\n"), std::string::npos) << output;
    EXPECT_EQ(gDriver->decompiledFunctions.Count(), 1);
}

TEST_F(DriverTest, DataByteInsideAFunctionFailsAndEachCallWritesABlock) {
    Open("shapes");
    uint32_t main = Address("_main");
    // Turn the second instruction of main into data: the first one does not end the flow.
    uint32_t second = host::get_item_end(main);
    // The instruction at second is undefined first, and only then defined as data, so the flow
    // from the first instruction runs into a data byte.
    ASSERT_TRUE(host::do_unknown(second, 0));
    ASSERT_TRUE(host::do_data(second, 1, 0));

    vFunction* f = Decompile(main);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->decompiled);
    // The second run checks that the failure repeats and that each attempt writes a log block of
    // its own.
    f = Decompile(main);
    EXPECT_FALSE(f->decompiled);

    std::string log = DriverLog();
    std::string header = "++ Decompile " + f->Label() + "\n";
    std::string error = "Error: Ida: Non code byte at offset " + text::Format("0x%08X", second) + "\n";
    // Each block is the header, the error giving the data byte's address as eight hex digits, and
    // a closing "++" line; exactly two such blocks must appear.
    EXPECT_EQ(Count(log, header + error + "++\n"), 2) << log;
}

TEST_F(DriverTest, ATrailingJumpTableShortensTheFunction) {
    Open("control");
    uint32_t start = Address("?DayKind@@YAHHH@Z");
    host::func_t* host = host::get_func(start);
    ASSERT_TRUE(host);
    // The host's end is saved so the test can show that the driver ends the function sooner.
    uint32_t hostEnd = host->endEA;
    vFunction* f = Decompile(start);
    ASSERT_TRUE(f);
    // The shortened function is traced through its jump table, whose
    // entries are read as data.
    std::string log = DriverLog();
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    EXPECT_TRUE(f->decompiled);
    EXPECT_EQ(log.find("Non code byte"), std::string::npos) << log;
    // The new end comes before the host's, falls on a data item, and is written back into the
    // host's function.
    EXPECT_LT(f->end, hostEnd);
    EXPECT_TRUE(host::isData(host::get_flags_ex(f->end, 0)));
    EXPECT_EQ(host::get_func(start)->endEA, f->end);
    // The shortened function must end with an unconditional transfer, so the flow does not fall
    // into the table's data.
    EXPECT_TRUE(f->instructions.back().IsUnconditionalTransfer());
}

TEST_F(DriverTest, UndefinedBytesBecomeAFunction) {
    Open("control");
    uint32_t start = Address("?Clamp@@YAHHHH@Z");
    host::func_t* host = host::get_func(start);
    ASSERT_TRUE(host);
    uint32_t size = host->endEA - start;
    // With the host function deleted and its bytes undefined, no function is left at start for the
    // driver to reuse.
    ASSERT_TRUE(host::del_func(start));
    ASSERT_TRUE(host::do_unknown_range(start, size, 0));
    ASSERT_FALSE(host::get_func(start));

    vFunction* f = Decompile(start);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->decompiled);
    ASSERT_TRUE(host::get_func(start));
    // The function the driver creates must end exactly where the deleted one ended.
    EXPECT_EQ(host::get_func(start)->endEA, start + size);
}

TEST_F(DriverTest, SkipRules) {
    Open("shapes");
    // The runtime's assembler helpers have public names only, so their host
    // names decide: give them a compiler-made special name and a standard
    // library member's name.
    uint32_t special = Address("__alldiv");
    uint32_t library = Address("__allrem");
    // The new names are mangled names: one of a compiler-made special member and one of a standard
    // library member, so both helpers must be skipped.
    ASSERT_TRUE(host::set_name(special, "??_EShape@@UAEPAXI@Z", 0));
    ASSERT_TRUE(host::set_name(library, "?clear@?$vector@H@std@@QAEXXZ", 0));

    vFunction* f = Decompile(special);
    ASSERT_TRUE(f);
    EXPECT_EQ(lastSkipped, 1);
    EXPECT_FALSE(f->decompiled);
    // The per-function log must not exist; when fileBase is empty the expectation holds
    // regardless.
    EXPECT_FALSE(fs::exists(root / "Temp" / (f->fileBase + ".log")) && !f->fileBase.empty());

    f = Decompile(library);
    ASSERT_TRUE(f);
    EXPECT_EQ(lastSkipped, 1);

    // Already decompiled: skipped without force, decompiled again with it.
    uint32_t area = Address("?Area@Rectangle@@UBEHXZ");
    Decompile(area);
    EXPECT_EQ(lastSkipped, 0);
    Decompile(area, 0);
    EXPECT_EQ(lastSkipped, 1);
    Decompile(area, 1);
    EXPECT_EQ(lastSkipped, 0);
}

TEST_F(DriverTest, HostileNamesCannotLeaveTheOutputRoot) {
    Open("shapes");
    const char* hostile[] = {"../../escape", "..\\..\\escape2", "C:escape3", "/tmp/escape4"};
    uint32_t targets[] = {Address("__alldiv"), Address("__allrem"), Address("__aulldiv"), Address("__aullrem")};
    // Each of four runtime helpers gets one name that would point outside the folder if it were
    // used as a path as it stands.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(host::set_name(targets[i], hostile[i], 0)) << hostile[i];
        Decompile(targets[i]);
    }
    // Beside the output root there are only the image and its PDB.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        fs::path relative = fs::relative(entry.path(), root);
        if (!relative.empty() && *relative.begin() != "..") continue;
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(entry.path() == root || name == "shapes.exe" || name == "shapes.pdb")
            << entry.path();
    }
    // The absolute name must not have produced a log at the path it names.
    EXPECT_FALSE(fs::exists("/tmp/escape4.log"));
}

TEST(PluginGate, AcceptsOnlyMicrosoftPortableExecutables) {
    host::SetUserInterfacePresent(true);
    struct Case { int16_t fileType; uint8_t compiler; int result; };
    const Case cases[] = {
        {host::kFileTypePE, 1, PLUGIN_KEEP},
        {host::kFileTypePE, 0x81, PLUGIN_KEEP},  // only the low seven bits count
        {host::kFileTypePE, 2, PLUGIN_SKIP},
        {0, 1, PLUGIN_SKIP},
    };
    // For each case, sets the database's file type and compiler id before init; a kept plug-in
    // registers two menu items, a skipped one none, and term must remove them again either way.
    for (const Case& c : cases) {
        host::inf.filetype = c.fileType;
        host::inf.compilerId = c.compiler;
        EXPECT_EQ(PLUGIN.init(), c.result) << c.fileType << " " << int(c.compiler);
        if (c.result == PLUGIN_KEEP) {
            ASSERT_EQ(host::MenuItemCount(), 2);
            EXPECT_EQ(host::GetMenuItem(0).name, "Decompile");
            EXPECT_EQ(host::GetMenuItem(0).hotkey, "F2");
            EXPECT_EQ(host::GetMenuItem(1).name, "Decompile all");
            EXPECT_EQ(host::GetMenuItem(1).hotkey, "Ctrl+F2");
        } else {
            EXPECT_EQ(host::MenuItemCount(), 0);
        }
        PLUGIN.term();
        EXPECT_EQ(host::MenuItemCount(), 0);
    }
    EXPECT_STREQ(PLUGIN.wanted_name, "Quarnix v2.02 beta");
    EXPECT_STREQ(AboutText(), "Quarnix plugin v2.02 beta\n\nDecompile single function - F2\nDecompile whole program - Ctrl+F2\n");
    host::SetUserInterfacePresent(false);
    host::inf.filetype = host::kFileTypePE;
    host::inf.compilerId = 1;
    // Without a user interface, init still keeps the plug-in but registers no menu item.
    EXPECT_EQ(PLUGIN.init(), PLUGIN_KEEP);
    EXPECT_EQ(host::MenuItemCount(), 0);  // batch mode: no menu items
}

TEST(OutputRoot, NeverAParentFolder) {
    const char sep = fs::path::preferred_separator;
    struct Case { std::string database, root; };
    const Case cases[] = {
        {"/data/prog.idb", "/data/prog"},
        {"/data.v1/prog.idb", "/data.v1/prog"},
        {"/data.v1/prog", "/data.v1/prog.out"},
        {"prog", "prog.out"},
        {"/data/.hidden", "/data/.hidden.out"},
    };
    // Only the file name's own extension is dropped: a dot in a folder name or a leading dot does
    // not count, a name without an extension gets ".out" appended, and every root ends with the
    // separator.
    for (const Case& c : cases) EXPECT_EQ(OutputRootFor(c.database), c.root + sep) << c.database;
}

}  // namespace

namespace {

// The debug symbol's line records decide whether the host's bounds are right.
struct BoundsTest : DriverTest {
    vFunction* Prepare(const char* name) {
        Open("control");
        uint32_t start = Address(name);
        vFunction* f = FindOrCreateFunction(host::get_func(start));
        EXPECT_TRUE(f && f->debugSymbol) << name;
        return f;
    }
};

TEST_F(BoundsTest, LinesOnInstructionsBecomeInstructionIndices) {
    vFunction* f = Prepare("?SumArray@@YAHPBHH@Z");
    ASSERT_TRUE(f && f->debugSymbol);
    Array<LineRecord> before = f->debugSymbol->lines;
    ASSERT_GE(before.Count(), 2);
    Decompile(f->start);
    EXPECT_TRUE(f->decompiled);
    EXPECT_FALSE(f->boundsChanged);
    EXPECT_EQ(f->debugSymbol->linesConverted, 1u);
    const Array<LineRecord>& after = f->debugSymbol->lines;
    for (int i = 1; i < after.Count(); ++i) {
        if (after[i].flags & kLineFile) continue;
        ASSERT_LT(after[i].address, f->instructions.size());
        EXPECT_EQ(f->instructions[after[i].address].ea(), before[i].address);
    }
}

TEST_F(BoundsTest, AFunctionCutShortIsMadeAnew) {
    vFunction* f = Prepare("?SumArray@@YAHPBHH@Z");
    ASSERT_TRUE(f && f->debugSymbol);
    uint32_t fullEnd = f->end;
    // The host ends the function after its first instruction.
    uint32_t cut = host::get_item_end(f->start);
    ASSERT_TRUE(host::func_setend(f->start, cut));
    f->end = cut;

    Decompile(f->start);
    EXPECT_TRUE(f->boundsChanged);
    EXPECT_FALSE(f->decompiled);
    EXPECT_EQ(f->end, fullEnd);
    EXPECT_EQ(host::get_func(f->start)->endEA, fullEnd);

    Decompile(f->start);  // the next run starts over with the new bounds
    EXPECT_TRUE(f->decompiled);
    EXPECT_EQ(f->debugSymbol->linesConverted, 1u);
}

TEST_F(BoundsTest, ALineInAnotherFunctionJoinsIt) {
    vFunction* f = Prepare("?CollatzSteps@@YAHI@Z");
    ASSERT_TRUE(f && f->debugSymbol);
    host::func_t* next = nullptr;
    // Takes the first host function, in the host's order, that starts at or after f's end.
    for (size_t n = 0; !next && n < host::get_func_qty(); ++n) {
        if (host::getn_func(n)->startEA >= f->end) next = static_cast<host::func_t*>(host::getn_func(n));
    }
    ASSERT_TRUE(next);
    uint32_t nextStart = next->startEA, nextEnd = next->endEA;
    // Adds a line record for f at the next function's start, so f's lines now reach into that
    // function.
    f->debugSymbol->lines.Add(LineRecord{0, 99, nextStart});

    Decompile(f->start);
    EXPECT_TRUE(f->boundsChanged);
    EXPECT_EQ(f->end, nextEnd);
    EXPECT_EQ(host::get_func(f->start)->endEA, nextEnd);
    // f now covers all of the next function: its end becomes the next one's end, and the host
    // finds f at the next function's old start.
    EXPECT_EQ(host::get_func(nextStart)->startEA, f->start);
}

}  // namespace
