#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpp/vCppExp.h"
#include "decompiler/BodyLines.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeDump.h"
#include "ir/NodeLink.h"
#include "ir/InstructionText.h"
#include "ir/vIfElse.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {
using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;

void Explore(const char* image, std::vector<const char*> names) {
    Program program(image);
    ASSERT_TRUE(program.ok());
    for (const char* name : names) {
        vFunction* f = Program::Decompile(Program::Address(name));
        printf("=== %s %d\n", name, f && f->decompiled);
        if (!f) continue;
        for (size_t i = 0; i < f->instructions.size(); ++i) printf("%zu %s\n", i, InstructionText(f->instructions[i]).c_str());
        WalkTree(&f->nodes, [&](int depth, NodeLink* link) { printf("%s\n", NodeDumpLine(depth, link, f->instructions).c_str()); });
        gCurrentFunction = f;
        f->Compile();
        for (auto& l : BodyLines(f->code)) printf("%s\n", l.c_str());
    }
}

TEST(Explore, Idioms) { Capture c; Explore("programs/idioms.exe", {"?IsGreater@@YAHNN@Z", "?IsNonZero@@YAHH@Z", "?SwitchStored@@YAHH@Z"}); printf("%s\n", gLines.c_str()); }
TEST(Explore, Control) { Capture c; Explore("programs/control.exe", {"?SumArray@@YAHPBHH@Z", "?DigitSum@@YAHH@Z", "?GreatestCommonDivisor@@YAHHH@Z"}); printf("%s\n", gLines.c_str()); }
}  // namespace
