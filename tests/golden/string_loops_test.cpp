// The inline string and memory loops of Visual C++ (tests/programs/strings,
// written by hand in the compiler's instruction sequences) decompile to one
// call of the routine each.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "decompiler/RunState.h"
#include "host/insn.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;

// The function's text between its braces.
std::string Body(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t open = all.find("{\n");
    const size_t close = all.rfind("}");
    if (open == std::string::npos || close == std::string::npos || close < open) return all;
    return all.substr(open + 2, close - open - 2);
}

TEST(StringLoops, EachLoopPrintsAsOneCallOfItsRoutine) {
    struct Case {
        const char* function;
        const char* body;
    };
    const Case cases[] = {
        // or ecx, -1; xor eax, eax; repne scasb; not ecx; dec ecx
        {"?TextLength@@YAIPBD@Z", "\treturn strlen(arg0);\n"},
        // the same scan without the dec ecx counts the terminator
        {"?TextSize@@YAIPBD@Z", "\treturn strlen(arg0) + 1;\n"},
        // the length pushed from ecx as the next call's argument
        {"?ReportLength@@YAXPBD@Z", "\tShowLength(strlen(arg0));\n"},
        // mov eax, ecx; shr ecx, 2; rep movsd; mov ecx, eax; and ecx, 3; rep movsb
        {"?CopyBlock@@YAXPAXPBXI@Z", "\tmemcpy(arg0, arg1, arg2);\n"},
        // a bare rep movsd of 4 dwords
        {"?CopyQuad@@YAXPAHPBH@Z", "\tmemcpy(arg0, arg1, 0x10);\n"},
        // 25 dwords, then stosw and stosb: 3 bytes more
        {"?ClearRecord@@YAXPAD@Z", "\tmemset(arg0, 0, 0x67);\n"},
        // a byte count: rep stosd, then the last bytes with rep stosb
        {"?ZeroBlock@@YAXPAXI@Z", "\tmemset(arg0, 0, arg1);\n"},
        // the source's scan, the target's scan, dec edi, rep movsd, rep movsb
        {"?AppendText@@YAXPADPBD@Z", "\tstrcat(arg0, arg1);\n"},
        // repe cmpsb; jz; sbb edx, edx; sbb edx, -1
        {"?CompareBlocks@@YAHPBX0I@Z", "\treturn memcmp(arg0, arg1, arg2);\n"},
        // the same, then test edx, edx; sete al
        {"?SameBlocks@@YA_NPBX0I@Z", "\treturn memcmp(arg0, arg1, arg2) == 0;\n"},
        // the length with its terminator kept in ecx and shifted
        {"?TextCells@@YAIPBD@Z", "\tecx = strlen(arg0) + 1;\n\treturn ecx << 1;\n"},
    };
    Program program("programs/strings.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    gSingleFunctionMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const uint32_t start = Program::Address(c.function);
        ASSERT_NE(start, host::BADADDR);
        Capture capture;
        vFunction* function = Program::Decompile(start);
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->decompiled);
        EXPECT_EQ(gLines.find("Error:"), std::string::npos) << gLines;
        EXPECT_EQ(Body(function->CppPath()), c.body);
    }
    gSingleFunctionMode = 0;
}

}  // namespace
