#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompiler/CallResults.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Program;

std::string Shape(const NodeLink* first) {
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        if (!out.empty()) out += " | ";
        out += NodeKindName(link->Node->Kind);
        if (link->Node->Kind == kNodeCall || link->Node->Kind == kNodeInline) {
            if (static_cast<const vCall*>(link->Node)->NoPrint) out += "*";
        }
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}

void Explore(const char* image, const std::vector<const char*>& names) {
    Program program(image);
    ASSERT_TRUE(program.ok());
    for (const char* name : names) {
        std::string before, after;
        bool changed = false;
        std::vector<std::string> lines = Program::Recompile(name, [&](vFunction& f) {
            f.compiling = false;
            gCurrentFunction = &f;
            f.CreateNodes();
            before = Shape(f.nodes.Next);
            changed = CallResultsPass(f);
            after = Shape(f.nodes.Next);
        });
        std::vector<std::string> plain = Program::Recompile(name, [&](vFunction& f) {
            f.compiling = false;
            gCurrentFunction = &f;
            f.CreateNodes();
        });
        if (plain == lines) printf("SAME\n"); else for (auto& l : plain) printf("- %s\n", l.c_str());
        std::string text;
        for (auto& l : lines) text += l + "\n";
        printf("== %s\n%s\n%s (%d)\n%s\n", name, before.c_str(), after.c_str(), changed, text.c_str());
    }
}

TEST(CallResultsExplore, Run) {
    decompilertest::Capture capture;
    Explore("programs/control.exe", {"?Fibonacci@@YAHH@Z", "?ReverseString@@YAXPAD@Z"});
    Explore("programs/globals.exe", {"?FindEmployee@@YAPAUEmployee@@PBD@Z"});
    Explore("programs/floats.exe", {"?CircleAreaRounded@@YAHH@Z", "?ReadingsAverageTimes100@@YAHXZ", "?CompareWithHalf@@YAHH@Z", "?SquareRootTimes1000@@YAHH@Z", "?Length@@YANUVector2@@@Z"});
    Explore("programs/callconv.exe", {"?ApplyTwice@@YAHP6AHH@ZH@Z", "?ApplyBinary@@YAHP6GHHH@ZHH@Z"});
}

}  // namespace
