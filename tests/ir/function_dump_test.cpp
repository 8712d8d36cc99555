// The function log's section dump walks the node tree: one line per node,
// children one level deeper, and answers the number of nodes written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "decompiler/vFunction.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "tests/ir/NodeFixtures.h"
#include "tests/common/FileBytes.h"

namespace {

using test_files::ReadFile;

// Builds a three-node top level whose IF has one nested DUMMY, writes it with Dump and compares
// the whole log file, header included.
TEST(FunctionDump, SectionShowsEveryNodeAtItsDepth) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "quarnix_ir_function_dump.log";
    vFunction function(0x401000, 0x401020);
    // Eight records 4 bytes apart, so a node's Start index n prints as 0x401000 + 4n: Start 2
    // gives 00401008, Start 4 gives 00401010 and Start 7 gives 0040101C.
    function.instructions = irtest::Addresses(0x401000, 8, 4);
    Append(&function.nodes, new vDummy(0, 1, kAdjustDone));
    auto* jump = new vIfElse(kNodeIf, 2, 3, kAdjustDone);
    jump->Jmp = 7;
    NodeLink* conditional = Append(&function.nodes, jump);
    AppendChild(conditional, new vDummy(4, 6, kAdjustNotAll));
    Append(&function.nodes, new vReturn(7, 7, kAdjustDone));

    // Dump writes through logFile, so the file must be open before the call and closed before
    // ReadFile reads it back.
    function.logFile = host::qfopen(path.string().c_str(), "wt");
    ASSERT_NE(function.logFile, nullptr);
    // The count includes the nested child: three top-level nodes plus one DUMMY under the IF give
    // 4.
    EXPECT_EQ(function.Dump("000"), 4);
    host::qfclose(function.logFile);
    function.logFile = nullptr;

    EXPECT_EQ(ReadFile(path),
              "\n\n++++++++++++++++++++++++++++++++++++\n"
              "  Section 000\n"
              "++++++++++++++++++++++++++++++++++++\n\n"
              "DUMMY: (00401000) Start: 0, End: 1, Adjust: DONE\n"
              "IF: (00401008) Start: 2, End: 3, Adjust: DONE, Jmp: 7, Logic: NONE, Bracket: (-0\n"
              "\tDUMMY: (00401010) Start: 4, End: 6, Adjust: NOT_ALL\n"
              "RETURN: (0040101C) Start: 7, End: 7, Adjust: DONE\n");
    std::filesystem::remove(path);
}

}  // namespace
