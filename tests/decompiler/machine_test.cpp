// The emulated machine: stack slots and their names, the initial stack of
// each calling convention, the register file and the x87 stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decompiler/EmulatedStack.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/names.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunction.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;

// The frame of `push ebp; mov ebp, esp; sub esp, 16` in a function of two
// argument words: arg1, arg0, return address, saved ebp, four locals.
void FramePointerLayout(EmulatedStack& stack) {
    // Arguments go in last-first, so arg0 ends up nearer the top than arg1. The unnamed return
    // address sits at index 2 and the saved ebp at index 3.
    stack.Clear();
    stack.PushNamed("arg1", 0);
    stack.PushNamed("arg0", 0);
    stack.PushNamed("", kEntryReturnAddress);
    stack.PushNamed("ebp", 0);
    // The frame base is the index of the saved ebp, here 3. The cases in IndicesAndNames count
    // their frame-pointer offsets from this entry.
    stack.frameBase = stack.Depth() - 1;
    stack.framePointer = 1;
    // Four empty words for `sub esp, 16` make the depth 8. The local area is closed only after
    // they are pushed, so it covers the saved ebp and all four locals, which gives the five local
    // records that RecordsAndReads expects.
    stack.PushEmpty(4);
    stack.CloseLocalArea(true);
}

// Without a frame pointer: two argument words, the return address, `sub esp, 8`, `push esi`.
void StackPointerLayout(EmulatedStack& stack) {
    // No frame base is set here. The test table still counts from the return address at index 2,
    // with esi on top at index 5 for a depth of 6.
    stack.Clear();
    stack.PushNamed("arg1", 0);
    stack.PushNamed("arg0", 0);
    stack.PushNamed("", kEntryReturnAddress);
    stack.PushEmpty(2);
    stack.CloseLocalArea(true);
    // esi is pushed after the local area is closed, so it adds to the depth but not to the two
    // reserved words.
    stack.PushNamed("esi", 0);
}

// Frame-pointer rows index from the frame base 3: -4 gives 3+1=4, -5 gives 3+2=5, 8 gives 3-2=1
// and 12 gives 0. Offset 16 would be index -1 and -20 would be index 8, both off the stack. Names
// show the distance in hex, so -16 becomes __$Var10 and +8 becomes __$Arg0. Stack-pointer rows
// index down from the top 5, so 8 gives 3. Names count from the return address at esp+12, so esp+0
// becomes __$VarC and esp+16 becomes __$Arg0.
TEST(StackSlots, IndicesAndNames) {
    struct Case {
        bool framePointer;
        int32_t offset;
        int32_t index;
        const char* name;
    };
    // Frame pointer: frame base 3 (the saved ebp), depth 8.
    // Stack pointer: frame base 2 (the return address), depth 6.
    const Case cases[] = {
        {true, -4, 4, "__$Var4"},   {true, -5, 5, "__$Var5"},   {true, -8, 5, "__$Var8"},
        {true, -16, 7, "__$Var10"}, {true, 0, 3, "__$Var0"},    {true, 8, 1, "__$Arg0"},
        {true, 9, 1, "__$Arg1"},    {true, 12, 0, "__$Arg4"},   {true, 16, -1, ""},
        {true, -20, -1, ""},        {false, 0, 5, "__$VarC"},   {false, 4, 4, "__$Var8"},
        {false, 5, 4, "__$Var7"},   {false, 8, 3, "__$Var4"},   {false, 12, 2, "__$Var0"},
        {false, 16, 1, "__$Arg0"},  {false, 20, 0, "__$Arg4"},  {false, 24, -1, ""},
    };
    EmulatedStack stack;
    for (const Case& c : cases) {
        if (c.framePointer) FramePointerLayout(stack);
        else StackPointerLayout(stack);
        SCOPED_TRACE(std::string(c.framePointer ? "ebp" : "esp") + std::to_string(c.offset));
        // The unchecked form is passed false, so out-of-range rows return -1 without logging. The
        // last argument selects esp-relative offsets.
        EXPECT_EQ(stack.SlotIndex(c.offset, false, !c.framePointer), c.index);
        EXPECT_EQ(stack.SlotName(c.offset, !c.framePointer), c.name);
        // SlotVar gives a variable exactly when the index is in range.
        EXPECT_EQ(stack.SlotVar(c.offset, !c.framePointer) != nullptr, c.index >= 0);
    }
}

TEST(StackSlots, CheckedOffsetOutsideTheStackIsAnError) {
    EmulatedStack stack;
    FramePointerLayout(stack);
    Capture capture;
    // With the check flag set, the same miss also logs the depth (8) and the offset.
    EXPECT_EQ(stack.SlotIndex(-20, true, false), -1);
    EXPECT_NE(gLines.find("Stack: Out of stack! (8/--20)"), std::string::npos) << gLines;
    // Reading the same out-of-range slot yields no variable.
    EXPECT_EQ(stack.ReadSlot(-20), nullptr);
}

TEST(StackSlots, RecordsAndReads) {
    EmulatedStack stack;
    FramePointerLayout(stack);
    // Locals from the saved ebp up to the frame top; arguments above the return address.
    EXPECT_EQ(stack.localRecords.size(), 5u);
    EXPECT_EQ(stack.argRecords.size(), 2u);
    // Record 0 is the saved ebp at offset 0, so [ebp-4] maps to record 1. Argument records start
    // with arg0 at [ebp+8].
    EXPECT_EQ(stack.SlotRecord(-4), &stack.localRecords[1]);
    EXPECT_EQ(stack.SlotRecord(8), &stack.argRecords[0]);
    EXPECT_EQ(stack.SlotRecord(4), nullptr);  // the return address
    // An unnamed local gets a name made from its offset. Reading it logs one moved-from access on
    // its record; [ebp-8] is record 2.
    Var* read = stack.ReadSlot(-8);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "__$Var8");
    EXPECT_EQ(read->kind, kVarStack);
    EXPECT_EQ(read->stackOffset, -8);
    EXPECT_EQ(stack.ReadSlot(8)->name, "arg0");  // named entries keep their name
    ASSERT_EQ(stack.localRecords[2].accesses.Count(), 1);
    EXPECT_EQ(stack.localRecords[2].accesses[0].first, kVarMovedFrom);
}

TEST(StackSlots, PopsRemoveMarksAndGrowthIsBounded) {
    EmulatedStack stack;
    stack.PushNamed("", kEntryReturnAddress);
    // Reserving slots adds one mark for the whole group, and popping those three slots drops the
    // mark again.
    ASSERT_TRUE(stack.ReserveSlots(3));
    EXPECT_EQ(stack.marks.Count(), 1);
    stack.PopN(3);
    EXPECT_TRUE(stack.marks.Empty());
    Capture capture;
    // With one entry already present, a push of kMaxEntries would exceed the limit. It is refused
    // as a whole, so the depth stays 1.
    EXPECT_FALSE(stack.PushEmpty(EmulatedStack::kMaxEntries));
    EXPECT_EQ(gLines.rfind("Error: Stack: ", 0), 0u) << gLines;
    EXPECT_EQ(stack.Depth(), 1);
    stack.Pop();
    // The first pop removes the return address. The second pop, on an empty stack, repeats it.
    EXPECT_EQ(stack.Pop().kind, kEntryReturnAddress);  // an empty stack answers the last popped value
}

TEST(Registers, WidthsShareOneValueAndHistoryKeepsDistinctPairs) {
    gRegisters.ClearRegisters();
    // History entries record gCurrentInstruction, so every access below is stamped with 7.
    gCurrentInstruction = 7;
    host::op_t al;
    al.type = host::o_reg;
    al.reg = 16;
    al.dtyp = host::dt_byte;
    // Register 16 is used here as a byte operand. Eax and register 16 resolve to the same object,
    // which takes its data type from the operand width.
    gRegisters.SetRegister(al, Var(5), 0, 0);
    EXPECT_EQ(gRegisters.Reg(kRegEax), gRegisters.Reg(16));
    EXPECT_EQ(gRegisters.Reg(kRegEax)->value, 5);
    EXPECT_EQ(gRegisters.Reg(kRegEax)->dataType, host::dt_byte);
    gRegisters.SetRegisterConstant(kRegEax, 6);
    gRegisters.SetRegisterState(kRegEax, kVarMovedFrom);
    // Register 0 shares history slot 0 with eax. Setting it again with the same instruction and
    // state adds no entry, and the constant set at 7 also folds into the single kVarSet entry.
    gRegisters.SetRegisterState(0, kVarMovedFrom);  // ax, same instruction and state
    ASSERT_EQ(gRegisters.history[0].Count(), 2);
    EXPECT_EQ(gRegisters.history[0][0], AccessEntry(kVarSet, 7));
    EXPECT_EQ(gRegisters.history[0][1], AccessEntry(kVarMovedFrom, 7));
    gRegisters.SaveRegisters();
    gRegisters.SetRegisterConstant(kRegEax, 9);
    // One save allows one restore, which brings back the value 6. A second restore without a new
    // save fails.
    EXPECT_TRUE(gRegisters.RestoreRegisters());
    EXPECT_EQ(gRegisters.Reg(kRegEax)->value, 6);
    EXPECT_FALSE(gRegisters.RestoreRegisters());
    // The instruction counter is global, so it is reset for later tests.
    gCurrentInstruction = 0;
}

TEST(Registers, FlagsByModes) {
    gRegisters.ClearRegisters();
    Var a(1), b(2), out;
    // The table below fixes the modes. ZF, given in the first mask, answers mode 1 with the first
    // operand. SF, given in the third mask, answers mode 2 with the second operand, through the
    // second output.
    gRegisters.SetFlags(kFlagZF | kFlagCF, 0, kFlagSF, 0, &a, &b, nullptr, nullptr);
    EXPECT_TRUE(gRegisters.GetFlagValues(kFlagZF, 1, &out, nullptr));
    EXPECT_EQ(out.value, 1);
    EXPECT_TRUE(gRegisters.GetFlagValues(kFlagSF, 2, nullptr, &out));
    EXPECT_EQ(out.value, 2);
    // A failed lookup still writes its output, leaving it in the empty state.
    EXPECT_FALSE(gRegisters.GetFlagValues(kFlagSF, 1, &out, nullptr));
    EXPECT_EQ(out.state, kVarEmpty);
    // ZF passed in the second mask makes the flag give no operands in mode 3.
    gRegisters.SetFlags(0, kFlagZF, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(gRegisters.GetFlagValues(kFlagZF, 3, nullptr, nullptr));
}

TEST(Fpu, PopOfAnEmptyStackWarnsAndAFullStackDropsItsDeepestValue) {
    gFpu.ClearFpu();
    Capture capture;
    gFpu.Push(Var(1));
    EXPECT_EQ(gFpu.Pop().value, 1);
    // The warning for popping an empty stack is checked here, so the log is cleared before the
    // overflow part.
    EXPECT_EQ(gFpu.Pop().value, 1);  // empty: the previous popped value
    EXPECT_NE(gLines.find("FpuRegs: Can't pop, stack is empty!"), std::string::npos);
    gLines.clear();
    // Nine pushes into an eight-deep stack keep the depth at 8. Value 1 is dropped from the
    // bottom, St(0) is 9, St(7) is 2, and St(8) is out of range.
    for (int i = 1; i <= 9; ++i) gFpu.Push(Var(i));
    EXPECT_EQ(gFpu.depth, 8);
    EXPECT_EQ(gFpu.St(0)->value, 9);
    EXPECT_EQ(gFpu.St(7)->value, 2);
    EXPECT_EQ(gFpu.St(8), nullptr);
    EXPECT_NE(gLines.find("Warn:"), std::string::npos) << gLines;
    gFpu.SaveFpu();
    gFpu.ClearFpu();
    EXPECT_TRUE(gFpu.RestoreFpu());
    EXPECT_EQ(gFpu.depth, 8);
    EXPECT_EQ(gFpu.St(7)->value, 2);
    // The FPU is global state, so it is cleared for later tests.
    gFpu.ClearFpu();
}

// Prototypes made by hand in the registry of a loaded test program.
class InitStackTest : public ::testing::Test {
protected:
    // The program is loaded once for the whole suite. Each test checks ok() first, because loading
    // can fail.
    static void SetUpTestSuite() { program = new decompilertest::Program("programs/callconv.exe"); }
    static void TearDownTestSuite() {
        delete program;
        program = nullptr;
    }

    struct Argument {
        const char* name;
        const char* type;
    };
    // Each call makes a new signature and symbol in gSymTypes. The CppName record is owned by the
    // fixture, so it lives until the test ends.
    CppName* Prototype(uint32_t convention, const std::vector<Argument>& arguments, vSymType* returned,
                       const std::string& className = "", bool variadic = false, int32_t count = -2) {
        auto* signature = gSymTypes->CreateFunctionType(convention, 0, false, true);
        for (const Argument& argument : arguments) {
            signature->AddArgument(gSymTypes->FindType(0, argument.type), argument.name, true);
        }
        // A count of -2 means the given argument list is used as is. ArgumentsFromTheHostFrame
        // passes -1 with no arguments, and there the arguments come from the host frame.
        signature->declaredCount = count == -2 ? int32_t(arguments.size()) : count;
        // A null return type defaults to int.
        signature->returnType = returned ? returned : gSymTypes->FindType(0, "int");
        signature->variadic = variadic;
        auto* symbol = new vSymTypeFunction(gSymTypes, "f", nullptr, 0x401000, 16, signature);
        gSymTypes->Adopt(symbol);
        records.push_back(std::make_unique<CppName>());
        CppName* record = records.back().get();
        record->kind = 1;
        record->symbol = symbol;
        record->hasPrototype = 1;
        record->className = className;
        // A class name makes the record a member and qualifies its name as `Owner::f`.
        record->name = className.empty() ? "f" : className + "::f";
        record->isMember = !className.empty();
        record->isVariadic = variadic;
        return record;
    }
    static std::vector<std::string> Names(const EmulatedStack& stack) {
        std::vector<std::string> names;
        // Entries are listed from the deepest first, so the last argument comes first and the
        // unnamed return address last. Empty slots show as "<empty>".
        for (const auto& entry : stack.entries) names.push_back(entry ? entry->name : "<empty>");
        return names;
    }
    vSymTypeUDT* Structure(const char* name, uint32_t size) {
        return gSymTypes->CreateUDT(name, size, kUdtStruct, 0, true);
    }

    static decompilertest::Program* program;
    std::vector<std::unique_ptr<CppName>> records;
};
decompilertest::Program* InitStackTest::program = nullptr;

TEST_F(InitStackTest, LayoutsByCallingConvention) {
    ASSERT_TRUE(program->ok()) << program->error();
    vFunction f(0x401000, 0x401010);

    // Convention 0 pushes right to left. The double b takes two words, the deeper one named b.1,
    // and the return address at index 3 becomes the frame base.
    f.prototype = Prototype(0, {{"a", "int"}, {"b", "double"}}, nullptr);
    ASSERT_TRUE(f.PrepareTrace());
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"b.1", "b", "a", ""}));
    EXPECT_EQ(f.stack.frameBase, 3);
    EXPECT_EQ(f.stack.entries[1]->typeRef.type, gSymTypes->FindType(0, "double"));
    EXPECT_EQ(gRegisters.Reg(kRegEsp)->name, "__$VarStack");

    // A fastcall member returning a structure: this in ecx, the hidden pointer in edx.
    f.prototype = Prototype(4, {{"x", "int"}, {"y", "int"}}, Structure("Big", 16), "Owner");
    // Each PrepareTrace call rebuilds the stack and registers for the current prototype, so one
    // vFunction serves every case. With ecx and edx taken, only x and y stay on the stack.
    ASSERT_TRUE(f.PrepareTrace());
    EXPECT_EQ(gRegisters.Reg(kRegEcx)->name, "this");
    EXPECT_EQ(gRegisters.Reg(kRegEdx)->name, "__$ReturnUdt");
    EXPECT_EQ(f.regArg1, -2);
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"y", "x", ""}));

    // A plain fastcall function: the first two register-sized arguments in ecx and edx.
    f.prototype = Prototype(4, {{"p", "int"}, {"q", "int"}, {"r", "int"}}, nullptr);
    ASSERT_TRUE(f.PrepareTrace());
    EXPECT_EQ(gRegisters.Reg(kRegEcx)->name, "p");
    EXPECT_EQ(gRegisters.Reg(kRegEdx)->name, "q");
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"r", ""}));

    // A variadic member: this on the stack above the variable arguments.
    f.prototype = Prototype(0, {{"value", "int"}}, nullptr, "Owner", true);
    ASSERT_TRUE(f.PrepareTrace());
    // The variadic marker sits deepest, above the fixed arguments. This lies nearest the return
    // address.
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"__$VarArg", "value", "this", ""}));
    EXPECT_EQ(f.stack.entries[2]->kind, kEntryThis);
    EXPECT_EQ(f.stack.entries[0]->kind, kEntryVarArg);

    // A __stdcall member: this on the stack below its arguments, as for a variadic one.
    f.prototype = Prototype(7, {{"value", "int"}}, nullptr, "Owner");
    ASSERT_TRUE(f.PrepareTrace());
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"value", "this", ""}));
    EXPECT_EQ(f.stack.entries[1]->kind, kEntryThis);

    // A structure returned by value through a stack pointer.
    f.prototype = Prototype(0, {{"a", "int"}}, Structure("Big2", 16));
    ASSERT_TRUE(f.PrepareTrace());
    // The hidden pointer for the returned structure lies just above the return address, below the
    // declared argument.
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"a", "__$ReturnUdt", ""}));
}

TEST_F(InitStackTest, UnknownArgumentSizeFails) {
    ASSERT_TRUE(program->ok()) << program->error();
    vFunction f(0x401000, 0x401010);
    f.prototype = Prototype(0, {{"a", "int"}}, nullptr);
    // A missing type leaves the argument size unknown.
    f.prototype->Signature()->arguments[0]->type = nullptr;
    Capture capture;
    EXPECT_FALSE(f.PrepareTrace());
    EXPECT_NE(gLines.find("InitStack: Unknown arg size a"), std::string::npos) << gLines;
}

TEST_F(InitStackTest, ArgumentsFromTheHostFrame) {
    ASSERT_TRUE(program->ok()) << program->error();
    // Give a function of the program a frame with an 8-byte argument and a 4-byte one.
    uint32_t start = decompilertest::Program::Address("?AddCdecl@@YAHHH@Z");
    host::func_t* host = host::get_func(start);
    ASSERT_TRUE(host);
    host::struc_t* frame = host::get_frame(host);
    ASSERT_TRUE(frame);
    std::vector<host::member_t> members;
    for (const host::member_t& member : frame->members) {
        members.push_back(member);
        if (member.name == " r") break;
    }
    ASSERT_FALSE(members.empty());
    uint32_t at = members.back().eoff;
    uint32_t id = 0;
    for (const host::member_t& member : frame->members) id = std::max(id, member.id);
    members.push_back({id + 1, at, at + 8, "arg_0"});
    members.push_back({id + 2, at + 8, at + 12, "arg_8"});
    frame->members = members;
    frame->memqty = members.size();

    vFunction f(start, host->endEA);
    // The empty list with count -1 makes PrepareTrace take the arguments from the host frame. It
    // finds two, the first of 8 bytes, which takes the two words arg0 and arg0.1.
    f.prototype = Prototype(0, {}, nullptr, "", false, -1);
    Capture capture;
    ASSERT_TRUE(f.PrepareTrace()) << gLines;
    EXPECT_EQ(f.prototype->ArgumentCount(), 2);
    EXPECT_EQ(f.prototype->ArgumentSize(0), 8);
    EXPECT_EQ(Names(f.stack), (std::vector<std::string>{"arg1", "arg0.1", "arg0", ""}));
}

TEST_F(InitStackTest, FrameParametersNameTheArgumentsAndAUnionStoreDeclaresALocal) {
    ASSERT_TRUE(program->ok()) << program->error();
    vFunction f(0x401000, 0x401010);
    f.prototype = Prototype(0, {{"arg0", "int"}, {"arg1", "int"}}, nullptr);
    auto* symbol = static_cast<vSymTypeFunction*>(f.prototype->symbol);
    f.debugSymbol = symbol;
    vSymType* intType = gSymTypes->FindType(0, "int");
    // Debug parameters at offsets 8 and 12 match [ebp+8] and [ebp+12]. DeclareFrameSymbols renames
    // the prototype arguments after them.
    symbol->AddLocal(kDataParam, {3, 0, 8}, nullptr, intType, "width", true);
    symbol->AddLocal(kDataParam, {3, 0, 12}, nullptr, intType, "height", true);
    ASSERT_TRUE(f.PrepareTrace());
    // These steps repeat the frame-pointer prologue of FramePointerLayout on the traced stack, so
    // the offsets below resolve against saved ebp.
    f.stack.PushNamed("ebp", 0);
    f.stack.frameBase = f.stack.Depth() - 1;
    f.stack.framePointer = 1;
    f.hasFramePointer = true;
    f.stack.PushEmpty(4);
    f.stack.CloseLocalArea(true);
    f.stack.DeclareFrameSymbols(f, symbol);
    EXPECT_EQ(f.prototype->ArgumentName(0), "width");
    EXPECT_EQ(f.prototype->ArgumentName(1), "height");
    EXPECT_EQ(f.stack.SlotVar(12)->name, "height");
    EXPECT_TRUE(f.stack.SlotRecord(12)->declared);
    // The slot named by a debug parameter is both declared and excluded.
    EXPECT_TRUE(f.stack.SlotRecord(12)->excluded);

    // A union stored at [ebp-8], where the debug information has no local.
    Var value("u", kVarName);
    value.typeRef.type = gSymTypes->CreateUDT("Either", 4, kUdtUnion, 0, true);
    host::op_t slot;
    slot.type = host::o_displ;
    slot.phrase = 5;
    // The negative displacement is stored as its unsigned 32-bit wraparound.
    slot.addr = uint32_t(-8);
    slot.dtyp = host::dt_dword;
    // A store to a slot the debug information does not cover declares a local for it. The slot
    // takes its offset name, and a third child is added to the debug symbol. The stored value is
    // left moved-from.
    ASSERT_TRUE(f.stack.StoreToSlot(f, slot, value, false));
    EXPECT_EQ(value.state, kVarMovedFrom);
    EXPECT_EQ(f.stack.SlotVar(-8)->name, "__$Var8");
    EXPECT_TRUE(f.stack.SlotRecord(-8)->declared);
    ASSERT_EQ(symbol->children.Count(), 3);
    EXPECT_EQ(symbol->children[2]->GetName(), "__$Var8");
}

}  // namespace
