// Call tracing on small assembled programs: the CALL nodes over their
// argument pushes (as the "000" dump prints them), the argument counts that
// caller clean-ups teach the callee records, and the calls that leave no node
// or end the trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decompiler/CallPlacement.h"
#include "decompiler/CallRework.h"
#include "decompiler/CallStatement.h"
#include "decompiler/Registers.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "host/functions.h"
#include "host/names.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"
#include "tests/decompiler/CallFixtures.h"

namespace {

using calltest::Assembler;
using calltest::Slot;

using decompilertest::Capture;
using decompilertest::gLines;

// Callees: one `ret` each, named.
constexpr uint32_t kCallees = calltest::kText + 0x400;
enum Callee : uint32_t { G, H, H2, Gn, Fn, Chk, H3, Used, Unused, Orphan, kCalleeCount };
const char* const kCalleeNames[] = {"G", "H", "H2", "Gn", "Fn", "__chkstk", "H3", "Used", "Unused", "Orphan"};
constexpr uint32_t At(Callee c) { return kCallees + 0x10 * uint32_t(c); }

enum Import : int { kImported8, kNoSuffix, kDoubleArg, kNoArgs0 };
const std::vector<std::string> kImportNames = {"_Imported@8", "_NoSuffix", "?g@@YAXN@Z", "_NoArgs@0"};

// The callers, one per case, 0x40 bytes apart.
enum Case : int {
    kTwoPushes,
    kVariadic,
    kPopEcx,
    kStdcallImports,
    kFloatArgument,
    kNested,
    kTailCall,
    kNoArguments,
    kIgnoredCheck,
    kUntypedPointer,
    kIndexedMemory,
    kRegister,
    kResultRead,
    kNoNodeBefore,
    kStdcallThenLocalRelease,
    kCaseCount
};
constexpr uint32_t CaseAt(Case c) { return calltest::kText + 0x40 * uint32_t(c); }

std::vector<Assembler> Functions() {
    std::vector<Assembler> f;
    auto add = [&](Case c) -> Assembler& { return f.emplace_back(CaseAt(c)); };
    add(kTwoPushes).Frame().Push(2).Push(1).Call(At(G)).AddEsp(8).Leave();
    add(kVariadic).Frame().Push(3).Push(2).Push(1).Call(At(G)).AddEsp(12).Push(9).Call(At(G)).AddEsp(4).Leave();
    add(kPopEcx).Frame().Push(5).Call(At(H)).PopEcx().Push(6).Push(7).Call(At(H2)).PopEcx().PopEcx().Leave();
    add(kStdcallImports).Frame().Push(1).Push(2).CallSlot(Slot(kImported8)).CallSlot(Slot(kNoSuffix)).Leave();
    // push ebp; mov ebp, esp; push ecx (a local); push 1; push 2; call [Imported@8]; add esp, 4; pop ebp; ret
    add(kStdcallThenLocalRelease).Frame().Raw({0x51}).Push(1).Push(2).CallSlot(Slot(kImported8)).AddEsp(4).Raw({0x5D, 0xC3});
    add(kFloatArgument).Frame().FldGlobal(calltest::kData).SubEsp(8).FstpTop().CallSlot(Slot(kDoubleArg)).AddEsp(8).Leave();
    add(kNested).Frame().Push(0x22).Push(0x11).Call(At(Gn)).AddEsp(4).PushEax().Call(At(Fn)).AddEsp(8).Leave();
    add(kTailCall).Frame().Raw({0x5D}).JmpSlot(Slot(kImported8));
    add(kNoArguments).Frame().CallSlot(Slot(kNoArgs0)).Leave();
    add(kIgnoredCheck).Frame().Call(At(Chk)).Push(4).Call(At(H3)).AddEsp(4).Leave();
    add(kUntypedPointer).Frame().Raw({0xFF, 0x50, 0x08}).Leave();                      // call [eax+8]
    add(kIndexedMemory).Frame().Raw({0xFF, 0x14, 0x8D}).Word(calltest::kData).Leave();  // call [ecx*4+data]
    add(kRegister).Frame().Raw({0xFF, 0xD0}).Leave();                                  // call eax
    // call Used; mov [data], eax; call Unused; xor eax, eax
    // push 1; call __chkstk; call Orphan; add esp, 8: the scan meets a call without a node.
    add(kNoNodeBefore).Frame().Push(1).Call(At(Chk)).Call(At(Orphan)).AddEsp(8).Leave();
    add(kResultRead).Frame().Call(At(Used)).Raw({0xA3}).Word(calltest::kData).Call(At(Unused)).Raw({0x33, 0xC0}).Leave();
    for (uint32_t c = 0; c < kCalleeCount; ++c) f.emplace_back(At(Callee(c))).Raw({0xC3});
    return f;
}

class CallTracing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        program_ = new decompilertest::Program("calls.exe", calltest::BuildImage(Functions(), kImportNames));
        ASSERT_TRUE(program_->ok()) << program_->error();
        for (uint32_t c = 0; c < kCalleeCount; ++c) {
            host::add_func(At(Callee(c)), At(Callee(c)) + 1);
            host::set_name(At(Callee(c)), kCalleeNames[c], 0);
        }
        // The tail-calling function takes two int arguments (__stdcall).
        host::set_name(CaseAt(kTailCall), "?Tail@@YGXHH@Z", 0);
        for (int c = 0; c < kCaseCount; ++c) {
            uint32_t start = CaseAt(Case(c));
            uint32_t end = c + 1 < kCaseCount ? CaseAt(Case(c + 1)) : kCallees;
            if (!host::get_func(start)) host::add_func(start, host::BADADDR);
            // The functions end at their last instruction, not at the padding.
            ASSERT_NE(host::get_func(start), nullptr);
            ASSERT_LE(host::get_func(start)->endEA, end);
        }
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }

    // Traces the case's function; the CALL lines of its node tree.
    static vFunction* Trace(Case c, bool* traced = nullptr) {
        vFunction* f = FindOrCreateFunction(host::get_func(CaseAt(c)));
        bool ok = f && calltest::TraceCalls(*f);
        if (traced) *traced = ok;
        return f;
    }
    static std::vector<std::string> Lines(Case c) {
        bool traced = false;
        vFunction* f = Trace(c, &traced);
        EXPECT_TRUE(traced) << gLines;
        return calltest::CallLines(*f);
    }
    static CppName* Record(uint32_t address) { return FindCppName(address); }

    static decompilertest::Program* program_;
};

decompilertest::Program* CallTracing::program_ = nullptr;

std::string CallLine(uint32_t at, int start, int end, int retValue, int numArg, const std::string& callee) {
    char line[256];
    snprintf(line, sizeof line, "CALL: (%08X) Start: %d, End: %d, Adjust: DONE, RetValue: %d, NumArg: %d, NoPrint: 0 -> ",
             at, start, end, retValue, numArg);
    return line + callee;
}

TEST_F(CallTracing, TheCleanupGivesAnUnknownCalleeItsArguments) {
    Capture capture;
    // push ebp; mov ebp, esp; push 2; push 1; call G; add esp, 8
    EXPECT_EQ(Lines(kTwoPushes), (std::vector<std::string>{CallLine(CaseAt(kTwoPushes) + 3, 2, 4, 0, 2, "G")}));
    CppName* g = Record(At(G));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ArgumentCount(), 2);
    EXPECT_EQ(g->reserved, 2);
    EXPECT_EQ(g->isVariadic, 0);
    vFunction* f = Trace(kTwoPushes);
    EXPECT_TRUE(f->callees.Contains(At(G)));
    // G's return value is unknown: the call is reworked after tracing.
    EXPECT_TRUE(std::any_of(f->problems.begin(), f->problems.end(),
                            [](const Problem& p) { return p.kind == kProblemCallRework && p.name == "G"; }));

    // The same callee with three words becomes variadic; each call keeps its own count.
    const uint32_t v = CaseAt(kVariadic);
    EXPECT_EQ(Lines(kVariadic), (std::vector<std::string>{CallLine(v + 3, 2, 5, 0, 3, "G"),
                                                          CallLine(v + 17, 7, 8, 0, 1, "G")}));
    EXPECT_EQ(g->isVariadic, 1);
    EXPECT_EQ(g->reserved, 1);
}

TEST_F(CallTracing, PopEcxCleansOneWordEach) {
    const uint32_t a = CaseAt(kPopEcx);
    EXPECT_EQ(Lines(kPopEcx), (std::vector<std::string>{CallLine(a + 3, 2, 3, 0, 1, "H"),
                                                        CallLine(a + 11, 5, 7, 0, 2, "H2")}));
}

TEST_F(CallTracing, StandardCallImportsCountTheirWordsFromTheName) {
    Capture capture;
    const uint32_t a = CaseAt(kStdcallImports);
    std::vector<std::string> lines = Lines(kStdcallImports);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find(" -> ")), CallLine(a + 3, 2, 4, 0, 2, "").substr(0, lines[0].find(" -> ")));
    EXPECT_NE(lines[1].find("Start: 5, End: 5, Adjust: DONE, RetValue: 0, NumArg: 0"), std::string::npos) << lines[1];
    CppName* imported = Record(Slot(kImported8));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->isImport, 1);
    EXPECT_EQ(imported->ArgumentCount(), 2);
    // Imports are not decompiled: they are no callees of the function.
    EXPECT_TRUE(Trace(kStdcallImports)->callees.Empty());
    EXPECT_EQ(gLines.find("unknown arguments number"), std::string::npos) << gLines;
}

TEST_F(CallTracing, AnAddEspAfterACalleeThatCleansReleasesLocalsNotArguments) {
    Capture capture;
    std::vector<std::string> lines = Lines(kStdcallThenLocalRelease);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NumArg: 2"), std::string::npos) << lines[0];
    EXPECT_EQ(gLines.find("Stack is incorrect"), std::string::npos) << gLines;
}

TEST_F(CallTracing, AFloatingArgumentStoredIntoReservedWordsIsOneArgument) {
    // fld qword [x]; sub esp, 8; fstp qword [esp]; call [g(double)]; add esp, 8
    std::vector<std::string> lines = Lines(kFloatArgument);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Start: 3, End: 5, Adjust: DONE, RetValue: 0, NumArg: 1"), std::string::npos) << lines[0];
}

TEST_F(CallTracing, ACallWhoseResultIsAnArgumentIsAdopted) {
    // push y; push x; call g; add esp, 4; push eax; call f; add esp, 8
    const uint32_t a = CaseAt(kNested);
    EXPECT_EQ(Lines(kNested), (std::vector<std::string>{CallLine(a + 3, 2, 7, 0, 2, "Fn"),
                                                        "\t" + CallLine(a + 5, 3, 4, 0, 1, "Gn")}));
}

TEST_F(CallTracing, ATailCallPassesTheFunctionsOwnArguments) {
    vFunction* f = Trace(kTailCall);
    std::vector<std::string> lines = calltest::CallLines(*f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Start: 3, End: 3, Adjust: DONE, RetValue: 0, NumArg: 2"), std::string::npos) << lines[0];
    auto* call = static_cast<vCall*>(f->nodes.Next->Next->Node);
    EXPECT_EQ(call->TailCall, 1);
    ASSERT_EQ(call->NumArg(), 2);
    EXPECT_EQ(call->Arguments[0]->name, f->prototype->ArgumentName(0));
    EXPECT_EQ(call->Arguments[1]->name, f->prototype->ArgumentName(1));
}

TEST_F(CallTracing, ACallWithoutArgumentsCoversItsInstructionOnly) {
    std::vector<std::string> lines = Lines(kNoArguments);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Start: 2, End: 2, Adjust: DONE, RetValue: 0, NumArg: 0"), std::string::npos) << lines[0];
}

TEST_F(CallTracing, StackChecksLeaveNoNode) {
    // call __chkstk; push 4; call H3; add esp, 4: the check's instruction
    // stays for the next node, which the argument scan starts later.
    const uint32_t a = CaseAt(kIgnoredCheck);
    EXPECT_EQ(Lines(kIgnoredCheck), (std::vector<std::string>{CallLine(a + 8, 3, 4, 0, 1, "H3")}));
    vFunction* f = Trace(kIgnoredCheck);
    EXPECT_FALSE(f->callees.Contains(At(Chk)));
    EXPECT_TRUE(f->callees.Contains(At(H3)));
}

TEST_F(CallTracing, AScanThatMeetsACallOfNoNodeFails) {
    Capture capture;
    bool traced = true;
    Trace(kNoNodeBefore, &traced);
    EXPECT_FALSE(traced);
    EXPECT_NE(gLines.find("Warn:  Call: Must be Block CALL!"), std::string::npos) << gLines;
}

TEST_F(CallTracing, CallsThatCannotBeResolvedEndTheTrace) {
    {
        // call [eax+8] through an untyped eax: a problem naming the call.
        Capture capture;
        bool traced = true;
        vFunction* f = Trace(kUntypedPointer, &traced);
        EXPECT_FALSE(traced);
        EXPECT_TRUE(f->problems.Contains(Problem{kProblemUnknownCaller, nullptr, "", CaseAt(kUntypedPointer) + 3}));
    }
    {
        Capture capture;
        bool traced = true;
        Trace(kIndexedMemory, &traced);
        EXPECT_FALSE(traced);
        EXPECT_NE(gLines.find("Call: complex mem not found!"), std::string::npos) << gLines;
    }
}

TEST_F(CallTracing, ARegisterCallIsCalledThroughTheRegister) {
    Capture capture;
    vFunction* f = Trace(kRegister);
    std::vector<std::string> lines = calltest::CallLines(*f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Start: 2, End: 2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("-> eax"), std::string::npos) << lines[0];
    auto* call = static_cast<vCall*>(f->nodes.Next->Next->Node);
    ASSERT_NE(call->TargetOperand, nullptr);
    EXPECT_EQ(call->TargetOperand->type, host::o_reg);
    EXPECT_NE(gLines.find("TraceCall: eax - unknown arguments number!"), std::string::npos) << gLines;
}

TEST_F(CallTracing, AnUnknownResultIsDecidedByItsUse) {
    vFunction* f = Trace(kResultRead);
    ReworkCalls(*f);
    std::vector<std::string> lines = calltest::CallLines(*f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("RetValue: 1, NumArg: 0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("RetValue: 0, NumArg: 0"), std::string::npos) << lines[1];
    EXPECT_FALSE(std::any_of(f->problems.begin(), f->problems.end(),
                             [](const Problem& p) { return p.kind == kProblemCallRework; }));
    // Later calls know that Used returns a value.
    EXPECT_EQ(Record(At(Used))->HasReturnValue(), 1);
    EXPECT_EQ(Record(At(Unused))->HasReturnValue(), -1);
}

// The statement of a call, built from the compile trace.
TEST_F(CallTracing, TheCallStatementTakesItsArgumentsAndNamesItsResult) {
    vFunction* f = Trace(kResultRead);
    ReworkCalls(*f);
    auto* used = static_cast<vCall*>(f->nodes.Next->Next->Node);
    ASSERT_EQ(used->RetValue, 1);
    calltest::CompileTraceTo(*f, used->End);
    std::unique_ptr<vCppCall> statement = BuildCallStatement(*f, *used, nullptr);
    EXPECT_EQ(statement->callee, used->Callee);
    EXPECT_TRUE(statement->arguments.Empty());
    // The result prints through the statement wherever eax is read.
    Var* eax = gRegisters.Reg(kRegEax);
    EXPECT_EQ(eax->name, "func");
    EXPECT_EQ(eax->kind, kVarCall);
    EXPECT_EQ(eax->phraseSource, statement.get());
    f->compiling = false;

    // push 2; push 1; call G; add esp, 8: the arguments in order, 1 and 2.
    vFunction* g = Trace(kTwoPushes);
    auto* call = static_cast<vCall*>(g->nodes.Next->Next->Node);
    calltest::CompileTraceTo(*g, call->End);
    int32_t depth = g->stack.Depth();
    statement = BuildCallStatement(*g, *call, nullptr);
    ASSERT_EQ(statement->arguments.Count(), 2);
    EXPECT_EQ(statement->arguments[0]->value, 1);
    EXPECT_EQ(statement->arguments[1]->value, 2);
    // The caller removes them (add esp, 8 is still to be traced).
    EXPECT_EQ(g->stack.Depth(), depth);
    // G returns nothing known: eax is left empty, printing no call.
    EXPECT_EQ(gRegisters.Reg(kRegEax)->state, kVarEmpty);
    EXPECT_EQ(gRegisters.Reg(kRegEax)->phraseSource, nullptr);
    g->compiling = false;
}

}  // namespace

namespace {

Var Constant(int32_t value) {
    Var v(value);
    v.state = kVarSet;
    return v;
}

TEST(StackArguments, WordsAreTakenFromTheTopAndNeverBelowTheBottom) {
    EmulatedStack stack;
    stack.PushValue(Constant(7));
    // Three reserved words never written (a structure copied onto the stack).
    ASSERT_TRUE(stack.ReserveSlots(3));
    // A double pushed as two halves: high word first, low word on top.
    stack.PushValue(Constant(0x40000000));
    stack.PushValue(Constant(0));

    int32_t cursor = 0, words = 2;
    Var value = TakeStackArgument(stack, &words, &cursor, true);
    EXPECT_EQ(value.kind, kVarFloat);
    EXPECT_EQ(value.name, "2.0");
    EXPECT_EQ(cursor, 2);

    words = 1;
    value = TakeStackArgument(stack, &words, &cursor, false);
    EXPECT_EQ(value.state, kVarEmpty);
    EXPECT_EQ(words, 3);
    EXPECT_EQ(cursor, 5);

    words = 1;
    value = TakeStackArgument(stack, &words, &cursor, false);
    EXPECT_EQ(value.value, 7);
    EXPECT_EQ(cursor, 6);

    // Below the bottom there is nothing to take; a size beyond the stack is cut.
    words = 4;
    value = TakeStackArgument(stack, &words, &cursor, true);
    EXPECT_EQ(value.state, kVarEmpty);
    cursor = 5;
    words = 1000;
    value = TakeStackArgument(stack, &words, &cursor, true);
    EXPECT_EQ(value.value, 7);
    EXPECT_EQ(cursor, 6);
}

// Real compiler output: SomeCoolFunction is `printf("Hello World\n");`.
TEST(CallTracingCorpus, SomeCoolFunctionCallsPrintfWithOneWord) {
    decompilertest::Program program("corpus/msvc/SimplePDB.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    uint32_t start = decompilertest::Program::Address("?SomeCoolFunction@@YAXXZ");
    ASSERT_NE(start, host::BADADDR);
    vFunction* f = FindOrCreateFunction(host::get_func(start));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(calltest::TraceCalls(*f));
    std::vector<vCall*> calls;
    WalkTree(&f->nodes, [&](int, NodeLink* link) {
        if (auto* call = dynamic_cast<vCall*>(link->Node); call && call->Kind == kNodeCall) calls.push_back(call);
    });
    ASSERT_EQ(calls.size(), 1u);
    const vCall& call = *calls[0];
    EXPECT_EQ(f->instructions[size_t(call.Start)].itype(), host::I_push);
    EXPECT_EQ(f->instructions[size_t(call.End)].itype(), host::I_callni);
    EXPECT_EQ(call.NumArg(), 1);
    ASSERT_NE(call.Callee, nullptr);
    // The import's prototype from the host's type library.
    EXPECT_EQ(call.Callee->name, "printf");
    EXPECT_EQ(call.Callee->isImport, 1);
    EXPECT_EQ(call.Callee->reserved, 1);
    EXPECT_EQ(call.ObservedWords, 1);
}

}  // namespace
