// Prolog recognition on byte sequences decoded by the stand-in host, and the
// join points of the tracer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompiler/JumpMap.h"
#include "decompiler/Prolog.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "ir/vProlog.h"
#include "host/insn.h"
#include "standin/insn.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MachineCode.h"

namespace {

// Every message line the hook installed in SetUp appends here. Each case clears it first, so the
// error checks see only what that one recognition reported.
std::string gLines;

// The decoded code is placed at this address, and the function spans from here to kBase plus the
// byte count of the Code.
constexpr uint32_t kBase = decompilertest::kCodeBase;
using decompilertest::Code;

// Walks InnerProlog links from the first top-level node, which must be a vProlog because the cast
// is unchecked. Depth 0 is the outer node, and a chain shorter than depth yields null.
vProlog* Inner(const vFunction& f, int depth) {
    auto* p = static_cast<vProlog*>(f.nodes.Next->Node);
    while (p && depth-- > 0) p = p->InnerProlog;
    return p;
}

// Loads one program for the whole suite so SetUp can look up __chkstk and __EH_prolog, which the
// Code sequences then call by address.
class PrologTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new decompilertest::Program("programs/callconv.exe"); }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(program->ok()) << program->error();
        chkstk = decompilertest::Program::Address("__chkstk");
        ehProlog = decompilertest::Program::Address("__EH_prolog");
        // An ordinary function is used as a call target. The "mov eax, imm; call elsewhere" case
        // shows that calling it builds no prolog chain.
        other = decompilertest::Program::Address("?AddCdecl@@YAHHH@Z");
        ASSERT_NE(chkstk, host::BADADDR);
        ASSERT_NE(ehProlog, host::BADADDR);
        gLines.clear();
        gMessage.hook = [](const char* line) { gLines += line; };
    }
    // The hook is cleared so messages from later tests do not land in this file's gLines.
    void TearDown() override { gMessage.hook = nullptr; }

    // Recognises the prolog of `code`; answers RecogniseProlog's result.
    int Recognise(const Code& code) {
        // Each call replaces f, which frees the function from the previous case. The Patterns and
        // ExceptionPrologs tests rely on this to run several recognitions in a row.
        f = std::make_unique<vFunction>(kBase, kBase + uint32_t(code.bytes.size()));
        f->instructions = code.Decode();
        // EXPECT rather than ASSERT lets recognition still run, so a failed preparation shows up
        // in the case's own checks.
        EXPECT_TRUE(f->PrepareTrace());
        return RecogniseProlog(*f);
    }

    static decompilertest::Program* program;
    uint32_t chkstk = 0, ehProlog = 0, other = 0;
    std::unique_ptr<vFunction> f;
};
decompilertest::Program* PrologTest::program = nullptr;

TEST_F(PrologTest, Patterns) {
    struct Case {
        const char* what;
        Code code;
        int result;
        std::vector<int> chain;
        int32_t body;          // the current instruction after recognition
        const char* error;     // expected error text, or null
    };
    const uint32_t scopeTable = 0x406595;
    // Cases that fail expect an empty chain and the named error. Cases that succeed list the kinds
    // PrologChain reports and the index where the body begins.
    std::vector<Case> cases = {
        {"push ebp; mov ebp, esp; sub esp, 8; push esi",
         Code()({0x55})({0x8B, 0xEC})({0x83, 0xEC, 0x08})({0x56})({0x8B, 0x45, 0x08})({0x5E})({0xC9})({0xC3}), 1,
         {2, 1, 0}, 4, nullptr},
        {"__chkstk", Code()({0x55})({0x8B, 0xEC})({0xB8, 0x00, 0x10, 0x00, 0x00}).Call(chkstk)({0xC9})({0xC3}), 1,
         {2, 1}, 4, nullptr},
        {"push ecx; push esi", Code()({0x51})({0x56})({0x8B, 0x44, 0x24, 0x0C})({0x5E})({0x59})({0xC3}), 1, {0}, 2,
         nullptr},
        {"two instructions from push ebp", Code()({0x55})({0xC3}), 0, {}, 0, "PrologEBP: Unknown size!"},
        {"mov eax, imm; call elsewhere", Code()({0xB8, 0x78, 0x56, 0x34, 0x12}).Call(other)({0xC3}), 1, {}, 0,
         nullptr},
        {"__EH_prolog",
         Code()({0xB8, 0x78, 0x56, 0x34, 0x12}).Call(ehProlog)({0x83, 0xEC, 0x10})({0x53})({0x8B, 0x45, 0x08})({0xC3}), 1,
         {4, 1, 0}, 4, nullptr},
        {"push -1 registration",
         Code()({0x6A, 0xFF})({0x68, 0x95, 0x65, 0x40, 0x00})({0x68, 0x00, 0x20, 0x40, 0x00})(
             {0x64, 0xA1, 0, 0, 0, 0})({0x50})({0x64, 0x89, 0x25, 0, 0, 0, 0})({0x83, 0xEC, 0x08})({0x53})({0xC3}),
         1, {3, 1, 0}, 8, nullptr},
        {"push ebp; mov ebp, esp; push -2",
         Code()({0x55})({0x8B, 0xEC})({0x6A, 0xFE})({0x68, 0x95, 0x65, 0x40, 0x00})({0x68, 0x00, 0x20, 0x40, 0x00})(
             {0x64, 0xA1, 0, 0, 0, 0})({0x50})({0xC9})({0xC3}),
         1, {2, 0}, 5, nullptr},
        {"pushes up to the end", Code()({0x53})({0x56}), 0, {}, 0, "PrologReg: Unexpected end fuction!"},
        {"a hostile allocation", Code()({0x81, 0xEC, 0xF0, 0xFF, 0xFF, 0x7F})({0xC3}), 0, {}, 0, "Stack: Stack is too deep! (1 + 536870908)"},
        {"a hostile __chkstk count",
         Code()({0x55})({0x8B, 0xEC})({0xB8, 0xF0, 0xFF, 0xFF, 0xFF}).Call(chkstk)({0xC9})({0xC3}), 0, {}, 0,
         "PrologEBP: Unknown type!"},
        {"push ebp without a frame", Code()({0x55})({0x56})({0x8B, 0x6C, 0x24, 0x08})({0x5E})({0x5D})({0xC3}), 1, {0},
         2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLines.clear();
        // Only success or failure is compared, not the exact value returned.
        EXPECT_EQ(Recognise(c.code) != 0, c.result != 0);
        EXPECT_EQ(decompilertest::PrologChain(*f), c.chain);
        // The body index is only meaningful after a successful recognition.
        if (c.result) {
            EXPECT_EQ(gCurrentInstruction, c.body);
        }
        if (c.error) {
            EXPECT_NE(gLines.find(std::string("Error: ") + c.error), std::string::npos) << gLines;
        } else {
            EXPECT_EQ(gLines.find("Error:"), std::string::npos) << gLines;
        }
    }
    (void)scopeTable;
}

// All three frame parts are recognised as one chain. The inner prologs hang off InnerProlog, and
// the node list holds the outer node alone.
TEST_F(PrologTest, NestedFrameDetails) {
    ASSERT_TRUE(Recognise(
        Code()({0x55})({0x8B, 0xEC})({0x83, 0xEC, 0x08})({0x56})({0x8B, 0x45, 0x08})({0x5E})({0xC9})({0xC3})));
    EXPECT_TRUE(f->hasFramePointer);
    EXPECT_EQ(f->nodes.Next->Next, nullptr);  // only the outer node is in the tree
    EXPECT_EQ(Inner(*f, 0)->End, 1);
    EXPECT_EQ(Inner(*f, 1)->Start, 2);
    EXPECT_EQ(Inner(*f, 1)->End, 2);
    EXPECT_EQ(Inner(*f, 2)->Start, 3);
    // Slot 0 is the return address and slot 1 the saved ebp. The frame top at 4 and the depth of 5
    // follow from the later pushes and the allocation.
    EXPECT_EQ(f->stack.frameBase, 1);  // the saved ebp above the return address
    EXPECT_EQ(f->stack.framePointer, 1);
    EXPECT_EQ(f->stack.frameTop, 4);
    EXPECT_EQ(f->stack.Depth(), 5);
    // Before this call each prolog ends where its own instructions end. Afterwards the outer two
    // end at 3, just before the body at 4 that the Patterns case expects.
    SettlePrologEnd(*f);
    EXPECT_EQ(Inner(*f, 0)->End, 3);
    EXPECT_EQ(Inner(*f, 1)->End, 3);
}

TEST_F(PrologTest, ChkstkReservesSlotsFromTheMov) {
    ASSERT_TRUE(Recognise(Code()({0x55})({0x8B, 0xEC})({0xB8, 0x00, 0x10, 0x00, 0x00}).Call(chkstk)({0xC9})({0xC3})));
    vProlog* sp = Inner(*f, 1);
    // The allocation is counted in stack slots. The depth is those slots plus the two below them,
    // and the inner prolog covers the mov at 2 and the call at 3.
    EXPECT_EQ(sp->Allocation, 1024);
    EXPECT_EQ(sp->Start, 2);
    EXPECT_EQ(sp->End, 3);
    EXPECT_EQ(f->stack.Depth(), 2 + 1024);
    EXPECT_EQ(f->stack.marks.Count(), 1);
}

TEST_F(PrologTest, PushEcxIsOneLocalSlot) {
    ASSERT_TRUE(Recognise(Code()({0x51})({0x56})({0x8B, 0x44, 0x24, 0x0C})({0x5E})({0x59})({0xC3})));
    // With no frame pointer, each push becomes a local record. The offset-4 slot is named from its
    // offset.
    EXPECT_EQ(f->stack.frameTop, 2);
    EXPECT_EQ(f->stack.localRecords.size(), 2u);
    EXPECT_EQ(f->stack.SlotName(4, true), "__$Var4");  // the pushed ecx, below esi
}

TEST_F(PrologTest, ExceptionPrologs) {
    ASSERT_TRUE(Recognise(Code()({0xB8, 0x78, 0x56, 0x34, 0x12})
                              .Call(ehProlog)({0x83, 0xEC, 0x10})({0x53})({0x8B, 0x45, 0x08})({0xC3})));
    EXPECT_EQ(Inner(*f, 0)->FrameData, 0x12345678u);
    // The exception prolog is the outer node itself, and the function keeps a pointer to it for
    // later use.
    EXPECT_EQ(f->ehProlog, Inner(*f, 0));
    EXPECT_TRUE(f->hasFramePointer);
    ASSERT_GE(f->stack.Depth(), 5);
    EXPECT_EQ(f->stack.entries[1]->name, "ebp");
    EXPECT_EQ(f->stack.entries[4]->name, "__$VarC");
    EXPECT_EQ(f->stack.frameBase, 1);

    // The second recognition replaces f. In this registration form without push ebp, no frame
    // pointer is set and the frame base stays at slot 0.
    ASSERT_TRUE(Recognise(Code()({0x6A, 0xFF})({0x68, 0x95, 0x65, 0x40, 0x00})({0x68, 0x00, 0x20, 0x40, 0x00})(
        {0x64, 0xA1, 0, 0, 0, 0})({0x50})({0x64, 0x89, 0x25, 0, 0, 0, 0})({0x83, 0xEC, 0x08})({0x53})({0xC3})));
    EXPECT_EQ(Inner(*f, 0)->FrameData, 0x406595u);
    EXPECT_EQ(Inner(*f, 0)->End, 5);  // the registration store
    EXPECT_EQ(f->ehProlog, Inner(*f, 0));
    EXPECT_FALSE(f->hasFramePointer);
    EXPECT_EQ(f->stack.frameBase, 0);
}

// The jumpMap needs one entry past the last instruction. Tracing 0, 1 and 2 saves the state at 0,
// pushes twice, restores at 2 and then pops, so the depth ends one below the start.
TEST_F(PrologTest, JoinPointsSaveAndRestoreTheMachine) {
    // push eax; push eax; pop eax; push eax; ret, with a save point at 0 and
    // restore points at 2 and 3.
    Code code = Code()({0x50})({0x50})({0x58})({0x50})({0xC3});
    f = std::make_unique<vFunction>(kBase, kBase + uint32_t(code.bytes.size()));
    f->instructions = code.Decode();
    f->jumpMap.resize(f->instructions.size() + 1);
    f->jumpMap[0].kind = kJumpSavePoint;
    f->jumpMap[0].saves = 1;
    f->jumpMap[2].kind = kJumpRestorePoint;
    f->jumpMap[3].kind = kJumpRestorePoint;
    ASSERT_TRUE(f->PrepareTrace());
    int32_t depth = f->stack.Depth();
    // TraceOne works on the global gCurrentInstruction, so the loop steps that global rather than
    // passing an index.
    for (gCurrentInstruction = 0; gCurrentInstruction < 3; ++gCurrentInstruction) TraceOne(*f);
    EXPECT_EQ(f->stack.Depth(), depth - 1);  // restored to before the pushes, then popped
    EXPECT_EQ(f->joinSaves, 0);
    EXPECT_EQ(gLines.find("RestoreStack"), std::string::npos);
    // The second restore point has no save left: a warning, and tracing goes
    // on with the current state.
    TraceOne(*f);
    EXPECT_NE(gLines.find("Warn:  RestoreStack: Can't restore stack, instr - 0x00401003: push eax"), std::string::npos)
        << gLines;
    EXPECT_EQ(f->stack.Depth(), depth);  // the push still traced
    EXPECT_FALSE(f->failed);
    // The global is reset so later tests do not start tracing from this test's index.
    gCurrentInstruction = 0;
}

}  // namespace
