// Reads of the emulated stack that need operand resolution: a part of a
// larger stack variable becomes its member or element, a read with a pending
// index register the element of the array around the slot, and a union
// stored where the debug information has no local becomes a declared local.
#include <gtest/gtest.h>

#include <string>

#include "decompiler/EmulatedStack.h"
#include "decompiler/vFunction.h"
#include "symbols/vMsSymType.h"
#include "tests/operands/OperandTestSupport.h"

namespace {

class StackReadTest : public testing::Test {
protected:
    void SetUp() override {
        gSymTypes = &registry;
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        charType = registry.FindType(kTagBaseType, "char");
        pair = registry.CreateUDT("Pair", 8, kUdtStruct, 0, true);
        pair->NewMember("a", intType, 0, 32, kAccessPublic, true, true);
        pair->NewMember("b", intType, 32, 32, kAccessPublic, true, true);
        array = registry.CreateArray(4, intType, intType, 16, true, true);
        compiland = registry.CreateCompiland(0);
        symbol = registry.CreateFunction(compiland, "f", 0x401000, 0x10, nullptr, true, true);
        function.debugSymbol = symbol;

        // push ebp; mov ebp, esp; sub esp, 32 in a function of one argument word.
        EmulatedStack& stack = function.stack;
        stack.Clear();
        stack.PushNamed("arg0", 0);
        stack.PushNamed("", kEntryReturnAddress);
        stack.PushNamed("ebp", 0);
        stack.frameBase = stack.Depth() - 1;
        stack.framePointer = 1;
        stack.PushEmpty(8);
        stack.CloseLocalArea(true);
    }
    void TearDown() override {
        delete compiland;
        gSymTypes = nullptr;
    }

    // A local of the debug information at a frame offset.
    void Local(const char* name, vSymType* type, int32_t offset) {
        vSymTypeData* local = symbol->AddLocal(kDataLocal, {3, 0, uint32_t(offset)}, nullptr, type, name, true);
        function.stack.DeclareSlotVariable(function, *local, 0, -1);
    }

    vMsSymType registry;
    operandtest::Machine machine;
    vFunction function{0x401000, 0x401010};
    vSymTypeCompiland* compiland = nullptr;
    vSymTypeFunction* symbol = nullptr;
    vSymType* intType = nullptr;
    vSymType* charType = nullptr;
    vSymTypeUDT* pair = nullptr;
    vSymType* array = nullptr;
};

TEST_F(StackReadTest, PartsOfALargerVariableAreItsMembers) {
    Local("pair", pair, -8);  // [ebp-8] and [ebp-4]
    EmulatedStack& stack = function.stack;
    EXPECT_TRUE(stack.SlotRecord(-4)->continuation);
    EXPECT_FALSE(stack.SlotRecord(-12)->continuation);

    Var* whole = stack.ReadSlot(-8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Text(), "pair");
    EXPECT_EQ(whole->tail, 0);

    Var* second = stack.ReadSlot(-4);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text(), "pair.b");
    EXPECT_EQ(second->kind, kVarStack);
    EXPECT_EQ(second->tail, 1);
    EXPECT_EQ(second->Type(), intType);
    EXPECT_EQ(stack.SlotRecord(-4)->accesses.Count(), 1);
}

TEST_F(StackReadTest, AnIndexedReadIsAnElementOfTheArrayAroundTheSlot) {
    Local("arr", array, -32);  // [ebp-20h] .. [ebp-14h]
    EmulatedStack& stack = function.stack;
    Var i("i", kVarName);
    i.typeRef.type = intType;

    // [ebp + ecx*4 - 20h]
    stack.SetPendingIndex(i, 4);
    Var* first = stack.ReadSlot(-32);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text(), "arr[i]");
    EXPECT_FALSE(stack.pendingIndex.set);

    // [ebp + ecx*4 - 1Ch]: one element further.
    stack.SetPendingIndex(i, 4);
    Var* next = stack.ReadSlot(-28);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Text(), "arr[i + 1]");

    // Without an index the slot inside the array is its element.
    Var* plain = stack.ReadSlot(-24);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Text(), "arr[2]");
    EXPECT_TRUE(machine.lines.empty()) << machine.AllLines();
}

TEST_F(StackReadTest, AUnionStoredWithoutALocalIsDeclared) {
    vSymTypeUDT* value = registry.CreateUDT("Value", 4, kUdtUnion, 0, true);
    value->NewMember("asInt", intType, 0, 32, kAccessPublic, true, true);
    value->NewMember("asChar", charType, 0, 8, kAccessPublic, true, true);
    Var stored("v", kVarName);
    stored.typeRef.type = value;
    stored.state = kVarSet;
    host::op_t op = operandtest::Operand({0x89, 0x45, 0xF4}, 0);  // mov [ebp-0Ch], eax
    EmulatedStack& stack = function.stack;
    ASSERT_TRUE(stack.StoreToSlot(function, op, stored, false));
    EXPECT_EQ(stored.state, kVarMovedFrom);
    Var* slot = stack.SlotVar(-12);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->name, "__$VarC");
    EXPECT_EQ(slot->Type(), value);
    EXPECT_EQ(slot->state, kVarSet);
    EXPECT_TRUE(stack.SlotRecord(-12)->declared);
    // Stored again, the local exists: the slot keeps its name.
    Var again = stored;
    again.state = kVarSet;
    ASSERT_TRUE(stack.StoreToSlot(function, op, again, false));
    EXPECT_EQ(stack.SlotVar(-12)->name, "__$VarC");
}

}  // namespace
