// Node creation over every function of the test programs and every function
// with a debug symbol in the corpus: a function that begins with a
// frame-building pattern has the PROLOG chain first, and recognising the
// prolog reports no prolog or stack error.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "debuginfo/vCVInfo.h"
#include "support/FileBase.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "decompiler/JumpMap.h"
#include "decompiler/Prolog.h"
#include "ir/vProlog.h"
#include "names/CppName.h"
#include "standin/analysis.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunction.h"
#include "host/functions.h"
#include "host/itype.h"
#include "host/names.h"
#include "host/segment.h"
#include "standin/ui.h"
#include "tests/common/TestImages.h"
#include "tests/decompiler/AnalysedImage.h"

namespace fs = std::filesystem;

namespace {

std::string gErrors;

bool IsCall(const Instruction& in) { return in.itype() >= host::I_call && in.itype() <= host::I_callni; }

bool RegisterOperand(const host::op_t& op, uint16_t reg) {
    return op.type == host::o_reg && op.reg == reg && op.dtyp == host::dt_dword;
}

// Whether the first instruction starts one of the recognised frame patterns.
bool StartsWithProlog(const vFunction& f) {
    if (f.instructions.empty()) return false;
    const Instruction& first = f.instructions[0];
    if (first.itype() == host::I_push) return true;
    if (first.itype() == host::I_sub) return RegisterOperand(first.ops[0], 4) && first.ops[1].type == host::o_imm;
    if (first.itype() == host::I_mov && RegisterOperand(first.ops[0], 0) && f.instructions.size() > 1) {
        if (first.ops[1].segreg() == host::R_fs && first.ops[1].type != host::o_imm) return true;
        const Instruction& call = f.instructions[1];
        return first.ops[1].type == host::o_imm && IsCall(call) && call.ops[0].type == host::o_near &&
               host::GetName(call.ops[0].addr) == "__EH_prolog";
    }
    return false;
}

bool HasPrologError(const std::string& errors) {
    for (const char* prefix : {"Error: Prolog", "Error: CreateNodes: ", "Error: InitStack: ", "Error: Stack: "}) {
        if (errors.find(prefix) != std::string::npos) return true;
    }
    return false;
}

// The errors of recognising the function's prolog alone, from a fresh trace
// (the tracing of the body reports its own errors).
std::string PrologErrors(vFunction& f) {
    gErrors.clear();
    DestroyTree(&f.nodes);
    f.failed = false;
    if (f.PrepareTrace()) RecogniseProlog(f);
    return gErrors;
}

class PrologSweep : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        gErrors.clear();
        gMessage.hook = [](const char* line) { gErrors += line; };
        host::SetOutputSink([](const char*) {});
    }
    void TearDown() override {
        gMessage.hook = nullptr;
        host::SetOutputSink(nullptr);
    }
};

TEST_P(PrologSweep, EveryFunctionGetsItsPrologWithoutErrors) {
    const std::string image = GetParam();
    bool corpus = image.rfind("corpus/", 0) == 0;
    decompilertest::Program program(image);
    ASSERT_TRUE(program.ok()) << program.error();

    std::vector<uint32_t> starts;
    for (size_t i = 0; i < host::get_func_qty(); ++i) {
        host::func_t* host = host::getn_func(i);
        host::segment_t* segment = host ? host::getseg(host->startEA) : nullptr;
        if (!segment || (corpus && segment->name != ".text")) continue;
        starts.push_back(host->startEA);
    }
    int checked = 0, withProlog = 0;
    for (uint32_t start : starts) {
        if (!host::get_func(start)) continue;  // merged into another by a bound correction
        gErrors.clear();
        vFunction* f = decompilertest::Program::Decompile(start);
        ASSERT_TRUE(f);
        if (corpus && !f->debugSymbol) continue;
        ++checked;
        if (StartsWithProlog(*f)) {
            ++withProlog;
            NodeLink* first = f->nodes.Next;
            EXPECT_TRUE(first && first->Node && first->Node->Kind == kNodeProlog && first->Node->Start == 0)
                << f->Label();
        }
        std::string errors = PrologErrors(*f);
        EXPECT_FALSE(HasPrologError(errors)) << f->Label() << "\n" << errors;
    }
    EXPECT_GT(checked, 0);
    EXPECT_GT(withProlog, 0);
}

TEST(PrologPins, FramesOfXcpt4) {
    decompilertest::Program program("corpus/msvc/xcpt4.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // push ebp; mov ebp, esp; push -1; push handler; mov eax, fs:[0]; push eax; sub esp, 0x50
    vFunction* f = decompilertest::Program::Decompile(0x401190);
    ASSERT_TRUE(f);
    EXPECT_EQ(decompilertest::PrologChain(*f), (std::vector<int>{kPrologEBP, kPrologSEH, kPrologSP}));
    auto* outer = static_cast<vProlog*>(f->nodes.Next->Node);
    EXPECT_EQ(outer->InnerProlog->FrameData, 0x406595u);
    EXPECT_EQ(f->ehProlog, outer->InnerProlog);
    EXPECT_FALSE(f->callees.Contains(0x406595u));
    // push ebp; mov ebp, esp; push -2; push scope table; push handler; mov eax, fs:[0]
    f = decompilertest::Program::Decompile(0x401070);
    ASSERT_TRUE(f);
    EXPECT_EQ(decompilertest::PrologChain(*f), (std::vector<int>{kPrologEBP, kPrologReg}));
}

TEST(FrameSymbols, BlockScopedLocalsTakeTheirNamesAndScope) {
    decompilertest::Program program("programs/globals.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // push ebp; mov ebp, esp; sub esp, 8. The program database places `sum`
    // at [ebp-4] in the function's scope and `i` at [ebp-8] in the block
    // 0x40116D..0x401195 of the loop, each by a local record and its
    // frame-pointer relative range.
    vFunction* f = decompilertest::Program::Decompile(decompilertest::Program::Address("?SumPrimes@@YAHXZ"));
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->debugSymbol);

    // Set the machine up again as node creation does before tracing the body.
    ASSERT_TRUE(f->PrepareTrace());
    ASSERT_TRUE(RecogniseProlog(*f));
    std::string savedEbp = f->stack.SlotVar(0)->name;
    f->stack.DeclareFrameSymbols(*f, f->debugSymbol);

    ASSERT_TRUE(f->stack.SlotVar(-4) && f->stack.SlotRecord(-4));
    EXPECT_EQ(f->stack.SlotVar(-4)->name, "sum");
    EXPECT_EQ(f->stack.SlotRecord(-4)->scopeFirst, 0);
    EXPECT_EQ(f->stack.SlotRecord(-4)->scopeLast, -1);

    Var* i = f->stack.SlotVar(-8);
    StackSlotRecord* record = f->stack.SlotRecord(-8);
    ASSERT_TRUE(i && record);
    EXPECT_EQ(i->name, "i");
    EXPECT_EQ(i->kind, kVarStack);
    EXPECT_EQ(i->stackOffset, -8);
    EXPECT_EQ(i->typeRef.type, gSymTypes->FindType(0, "int"));
    EXPECT_TRUE(record->declared);
    EXPECT_FALSE(record->excluded);
    EXPECT_EQ(record->scopeFirst, InstructionIndexAt(f->instructions, 0x40116D));
    int32_t last = record->scopeFirst;
    while (last + 1 < int32_t(f->instructions.size()) && f->instructions[size_t(last + 1)].ea() < 0x40116D + 40) ++last;
    EXPECT_EQ(record->scopeLast, last);
    EXPECT_GT(last, record->scopeFirst);
    EXPECT_EQ(f->stack.SlotVar(0)->name, savedEbp);
    gCurrentInstruction = 0;
}

// The parameters the program database places in the frame name the stack
// arguments of the prototype: register arguments keep their own names and
// `this` on the stack (a variadic or __stdcall member) is no argument.
TEST(FrameSymbols, FrameParametersNameTheStackArguments) {
    decompilertest::Program program("programs/callconv.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    const struct {
        const char* function;
        std::vector<std::string> arguments;
    } cases[] = {
        {"?AddCdecl@@YAHHH@Z", {"a", "b"}},
        {"?AddFastcall@@YIHHHH@Z", {"arg0", "arg1", "c"}},   // a in ecx, b in edx
        {"?PickFastcall@@YIDDFH@Z", {"arg0", "arg1", "third"}},
        {"?Add@Accumulator@@QAEHH@Z", {"value"}},             // this in ecx
        {"?AddStdcallMember@Accumulator@@QAGHH@Z", {"value"}},
        {"?AddCdeclMember@Accumulator@@QAAHHZZ", {"value"}},
        {"?MakeRect@@YA?AURect@@UPoint@@0@Z", {"topLeft", "bottomRight"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        vFunction* f = decompilertest::Program::Decompile(decompilertest::Program::Address(c.function));
        ASSERT_TRUE(f && f->prototype);
        std::vector<std::string> arguments;
        for (int i = 0; i < f->prototype->ArgumentCount(); ++i) arguments.push_back(f->prototype->ArgumentName(i));
        EXPECT_EQ(arguments, c.arguments);
    }
    gCurrentInstruction = 0;
}

std::vector<std::string> ImagesWithPdb() { return test_images::List(true); }

INSTANTIATE_TEST_SUITE_P(TestImages, PrologSweep, ::testing::ValuesIn(ImagesWithPdb()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
