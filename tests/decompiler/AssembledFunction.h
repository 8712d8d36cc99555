// Node creation over hand-assembled code: the function gets the prototype of
// `AddCdecl` of the callconv test program (two int arguments, __cdecl), whose
// runtime also gives the callees the code may call.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "decompiler/JumpMap.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "names/CppName.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MachineCode.h"
#include "tests/decompiler/MessageCapture.h"

namespace decompilertest {

class AssembledFunction : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program("programs/callconv.exe"); }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(program->ok()) << program->error();
        addCdecl = Program::Address("?AddCdecl@@YAHHH@Z");
        ASSERT_NE(addCdecl, host::BADADDR);
    }
    void TearDown() override {
        gCurrentFunction = nullptr;
        gCurrentInstruction = 0;
    }

    // Node creation over the code, assignment points included; the list
    // stays flat (the tests run structuring themselves).
    void Create(const Code& code) {
        f = std::make_unique<vFunction>(kCodeBase, kCodeBase + uint32_t(code.bytes.size()));
        f->flatNodes = true;
        f->prototype = GetCppName(addCdecl, 1, 0);
        f->instructions = code.Decode();
        f->jumpMap = BuildJumpMap(f->instructions);
        gCurrentFunction = f.get();
        ASSERT_TRUE(f->CreateNodes()) << gLines;
    }

    static inline Program* program = nullptr;
    uint32_t addCdecl = 0;
    Capture capture;
    std::unique_ptr<vFunction> f;
};

}  // namespace decompilertest
