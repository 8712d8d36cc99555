// Operands of a hand-made image resolved against a hand-built registry: the
// printed text of globals, members, elements and constants, pointer
// arithmetic, type agreement and the bit-field rewrites, and a registry whose
// class is its own base.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "names/CppName.h"
#include "names/HostText.h"
#include "operands/ApplyOperation.h"
#include "operands/BitFields.h"
#include "operands/Members.h"
#include "operands/ResolveOperand.h"
#include "operands/TypeAgreement.h"
#include "standin/database.h"
#include "standin/names.h"
#include "symbols/vMsSymType.h"
#include "tests/names/NamesTestSupport.h"
#include "tests/operands/OperandTestSupport.h"
#include "tests/standin/pe_builder.h"
#include "vars/Var.h"

using operandtest::Immediate;
using operandtest::Machine;
using operandtest::Operand;

namespace {

constexpr uint32_t kText = 0x401000;
constexpr uint32_t kRdata = 0x402000;
constexpr uint32_t kData = 0x403000;

// Globals of the image.
constexpr uint32_t kOuter = kData;          // Outer gOuter
constexpr uint32_t kTable = kData + 0x20;   // int gTable[8]
constexpr uint32_t kValue = kData + 0x40;   // Value gValue (a union)
constexpr uint32_t kFlags = kData + 0x50;   // Flags gFlags (bit fields)
constexpr uint32_t kColor = kData + 0x60;   // Color gColor
constexpr uint32_t kPi = kRdata;            // float kPi

std::unique_ptr<host::PeImage> Image() {
    standin_test::TestImage image;
    standin_test::TestSection text{".text", kText - image.imageBase, 0, std::vector<uint8_t>(0x20, 0xC3), 0x60000020};
    std::vector<uint8_t> rdata(0x100, 0);
    standin_test::Put32(rdata, 0, 0x40490FDB);
    std::vector<uint8_t> data(0x100, 0);
    image.sections = {text, {".rdata", kRdata - image.imageBase, 0, rdata},
                      {".data", kData - image.imageBase, 0, data, 0xC0000040}};
    std::string error;
    return host::PeImage::FromBytes(image.Build(), "operands.exe", &error);
}

constexpr uint32_t kPublic = kAccessPublic;

class ResolveOperandTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host::OpenDatabase(Image(), &error)) << error;
        host::ClearNames();
        names::ResetHostText();
        ClearCppNameCaches();
        InitCppNameCaches();
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        uintType = registry.FindType(kTagBaseType, "unsigned int");
        floatType = registry.FindType(kTagBaseType, "float");
        charType = registry.FindType(kTagBaseType, "char");
        BuildTypes();
        BuildGlobals();
    }
    void TearDown() override {
        ClearCppNameCaches();
        host::ClearNames();
        host::CloseDatabase();
    }

    vSymTypeUDT* Udt(const std::string& name, uint32_t size, uint32_t kind = kUdtStruct) {
        return registry.CreateUDT(name, size, kind, 0, true);
    }
    void Member(vSymTypeUDT* udt, const std::string& name, vSymType* type, uint32_t byteOffset, uint32_t bits = 0) {
        uint32_t bitLength = bits ? bits : SizeOf(type) * 8;
        udt->NewMember(name, type, byteOffset * 8, bitLength, kPublic, true, true);
    }
    void Bits(vSymTypeUDT* udt, const std::string& name, uint32_t bitOffset, uint32_t bitLength) {
        udt->NewMember(name, uintType, bitOffset, bitLength, kPublic, true, true);
    }
    vSymType* Pointer(vSymType* type) { return registry.CreatePointer(type, true); }
    vSymType* Array(vSymType* element, int32_t count) {
        return registry.CreateArray(count, element, intType, SizeOf(element) * uint32_t(count), true, true);
    }

    void BuildTypes() {
        // struct Inner { int a; int b; };
        inner = Udt("Inner", 8);
        Member(inner, "a", intType, 0);
        Member(inner, "b", intType, 4);
        // struct Outer { int x; Inner inner; int arr[4]; /* 4 bytes of padding */ };
        outer = Udt("Outer", 0x20);
        Member(outer, "x", intType, 0);
        Member(outer, "inner", inner, 4);
        Member(outer, "arr", Array(intType, 4), 12);
        // union Value { int asInt; float asFloat; };
        value = Udt("Value", 4, kUdtUnion);
        Member(value, "asInt", intType, 0);
        Member(value, "asFloat", floatType, 0);
        // struct Flags { union { unsigned flags; struct { unsigned bit0:1, bit1:1, bit2:1, bit3:1; }; }; int other; };
        vSymTypeUDT* bits = Udt("Flags::<unnamed-type-bits>", 4);
        Bits(bits, "bit0", 0, 1);
        Bits(bits, "bit1", 1, 1);
        Bits(bits, "bit2", 2, 1);
        Bits(bits, "bit3", 3, 1);
        vSymTypeUDT* overlay = Udt("Flags::<unnamed-type-u>", 4, kUdtUnion);
        Member(overlay, "flags", uintType, 0);
        Member(overlay, "", bits, 0);
        flags = Udt("Flags", 8);
        Member(flags, "", overlay, 0);
        Member(flags, "other", intType, 4);
        // class Base { virtual ...; int baseValue; }; class Derived : public Base { int extra; };
        base = Udt("Base", 8, kUdtClass);
        base->vtableShape = registry.CreateVTableShape(1, true);
        Member(base, "baseValue", intType, 4);
        derived = Udt("Derived", 12, kUdtClass);
        derived->AddBaseClass(base, kPublic, 0);
        Member(derived, "extra", intType, 8);
        // struct Shape { int kind; }; Small : Shape (8 bytes), Large : Shape (16 bytes).
        shape = Udt("Shape", 4);
        Member(shape, "kind", intType, 0);
        vSymTypeUDT* small = Udt("Small", 8);
        small->AddBaseClass(shape, kPublic, 0);
        Member(small, "s", intType, 4);
        vSymTypeUDT* large = Udt("Large", 16);
        large->AddBaseClass(shape, kPublic, 0);
        Member(large, "a", intType, 4);
        Member(large, "b", intType, 8);
        Member(large, "c", intType, 12);
        // enum Color { kRed = 1, kGreen = 2, kBlue = 4 };
        color = registry.CreateEnum("Color", intType, 0, true, true);
        color->AddEnumerator("kRed", 1, true, true);
        color->AddEnumerator("kGreen", 2, true, true);
        color->AddEnumerator("kBlue", 4, true, true);
    }

    void Global(const std::string& name, uint32_t address, vSymType* type) {
        registry.CreateGlobalData(registry.compiland(), name, 0, address, type, true);
    }

    void BuildGlobals() {
        Global("gOuter", kOuter, outer);
        Global("gTable", kTable, Array(intType, 8));
        Global("gValue", kValue, value);
        Global("gFlags", kFlags, flags);
        Global("gColor", kColor, color);
        Global("kPi", kPi, floatType);
    }

    // The dword read at byte `offset` of gFlags.
    Var ReadFlags(uint8_t offset = 0) {
        Var target;
        operands::ResolveOperand(target, Operand({0x8B, 0x05, uint8_t(0x50 + offset), 0x30, 0x40, 0x00}, 1), 0, 0);
        return target;
    }

    std::string Resolve(const host::op_t& op) {
        Var target;
        operands::ResolveOperand(target, op, 0, 0);
        return target.Text();
    }

    namestest::Registry registry;
    Machine machine;
    vSymType* intType = nullptr;
    vSymType* uintType = nullptr;
    vSymType* floatType = nullptr;
    vSymType* charType = nullptr;
    vSymTypeUDT* inner = nullptr;
    vSymTypeUDT* outer = nullptr;
    vSymTypeUDT* value = nullptr;
    vSymTypeUDT* flags = nullptr;
    vSymTypeUDT* base = nullptr;
    vSymTypeUDT* derived = nullptr;
    vSymTypeUDT* shape = nullptr;
    vSymTypeEnum* color = nullptr;
};

// Register numbers of the machine.
enum : int32_t { kEax = 8, kEcx = 9, kEdx = 10, kEbx = 11, kEsi = 14, kEdi = 15 };

TEST_F(ResolveOperandTest, PrintedTextOfOperands) {
    machine.Set(kEcx, "i", intType);
    machine.Set(kEsi, "p", Pointer(outer));
    machine.Set(kEdx, "shape", Pointer(shape));
    machine.Set(kEbx, "q", Pointer(intType));
    machine.Set(kEdi, "this", Pointer(derived), kVarThis);
    machine.thisType = Pointer(derived);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // operand 1 of the instruction is resolved
        const char* text;
    };
    const Case cases[] = {
        {"an immediate outside the sections stays a number", {0xB8, 0x78, 0x56, 0x34, 0x12}, "0x12345678"},
        {"a global's start gives its name", {0xB8, 0x00, 0x30, 0x40, 0x00}, "gOuter"},
        {"8 bytes into a structure global gives the member", {0xB8, 0x08, 0x30, 0x40, 0x00}, "gOuter.inner.b"},
        {"a read 8 bytes into the global", {0x8B, 0x05, 0x08, 0x30, 0x40, 0x00}, "gOuter.inner.b"},
        {"an element of a global array", {0x8B, 0x05, 0x28, 0x30, 0x40, 0x00}, "gTable[2]"},
        {"a union read whole", {0x8B, 0x05, 0x40, 0x30, 0x40, 0x00}, "gValue"},
        {"an enumeration global", {0x8B, 0x05, 0x60, 0x30, 0x40, 0x00}, "gColor"},
        // mov eax, [ecx + 500000h]: scale 1, a table outside the image
        {"SIB scale 1 outside the image gives index + address", {0x8B, 0x04, 0x0D, 0x00, 0x00, 0x50, 0x00},
         "i + 0x00500000"},
        // mov eax, [gTable + ecx*4]
        {"a global array indexed by a register", {0x8B, 0x04, 0x8D, 0x20, 0x30, 0x40, 0x00}, "gTable[i]"},
        // mov eax, [gOuter.arr + ecx*4], then 8 bytes further
        {"an array member indexed", {0x8B, 0x04, 0x8D, 0x0C, 0x30, 0x40, 0x00}, "gOuter.arr[i]"},
        {"an array member indexed past its start", {0x8B, 0x04, 0x8D, 0x14, 0x30, 0x40, 0x00}, "gOuter.arr[i + 2]"},
        {"a member through a pointer", {0x8B, 0x46, 0x08}, "p->inner.b"},
        {"no member at 1Ch gives s1C", {0x8B, 0x46, 0x1C}, "p->s1C"},
        // mov eax, [esi + ecx*4 + 0Ch]
        {"an array member through a pointer indexed", {0x8B, 0x44, 0x8E, 0x0C}, "p->arr[i]"},
        {"beyond the size: the first derived class large enough", {0x8B, 0x42, 0x0C}, "((Large*)shape)->c"},
        {"[0] on a pointer", {0x8B, 0x03}, "q[0]"},
        {"an element of a pointer", {0x8B, 0x43, 0x08}, "q[2]"},
        // mov eax, [ebx + ecx*4]
        {"a pointer indexed by a register", {0x8B, 0x04, 0x8B}, "q[i]"},
        {"a member through this", {0x8B, 0x47, 0x08}, "this->extra"},
        {"a base member through this", {0x8B, 0x47, 0x04}, "this->baseValue"},
        {"the virtual table through this", {0x8B, 0x07}, "this->vftable"},
        {"a number used as an address", {0x8B, 0x41, 0x04}, "(i + 4)[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Resolve(Operand(c.bytes, 1)), c.text);
    }
    EXPECT_TRUE(machine.lines.empty()) << machine.AllLines();
}

TEST_F(ResolveOperandTest, SyntheticMemberIsTypedByTheAccessWidth) {
    machine.Set(kEsi, "p", Pointer(outer));
    Var target;
    operands::ResolveOperand(target, Operand({0x8B, 0x46, 0x1C}, 1), 0, 0);  // mov eax, [esi+1Ch]
    EXPECT_EQ(target.Text(), "p->s1C");
    ASSERT_TRUE(target.Type());
    EXPECT_EQ(target.Type()->GetName(), "int");
    EXPECT_EQ(target.LastOperator(), kOpArrow);
}

TEST_F(ResolveOperandTest, NoLargeEnoughDerivedClassIsAWarning) {
    machine.Set(kEdx, "shape", Pointer(shape));
    EXPECT_EQ(Resolve(Operand({0x8B, 0x42, 0x20}, 1)), "shape->s20");  // mov eax, [edx+20h]
    EXPECT_TRUE(machine.Logged("Var: Can't find derived UDT for Shape, size >= 20")) << machine.AllLines();
}

TEST_F(ResolveOperandTest, ConstantsAgreeWithTheExpectedType) {
    struct Case {
        int32_t value;
        vSymType* expected;
        const char* text;
    };
    const Case cases[] = {
        {0, Pointer(outer), "NULL"},
        {4, color, "kBlue"},
        {3, color, "(Color)3"},  // no enumerator: an int cast
        {0x40490FDB, floatType, "3.14159274"},
        {-5, intType, "-5"},
        {300, intType, "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Var chain(c.value);
        operands::CastList cast;
        operands::AgreeType(chain, TypeRef{c.expected, nullptr, -1}, cast);
        EXPECT_EQ(CastChainText(chain, cast.Text()), c.text);
    }
}

TEST_F(ResolveOperandTest, CastsAndDereferences) {
    machine.Set(kEbx, "q", Pointer(intType));
    // q[0] reads as *q.
    Var element;
    operands::ResolveOperand(element, Operand({0x8B, 0x03}, 1), 0, 0);
    operands::CastList cast;
    EXPECT_TRUE(operands::RewriteDereference(element, cast));
    EXPECT_EQ(CastChainText(element, cast.Text()), "*q");
    EXPECT_EQ(element.kind, kVarDereference);

    // An array element stays indexed.
    Var table;
    operands::ResolveOperand(table, Operand({0x8B, 0x05, 0x20, 0x30, 0x40, 0x00}, 1), 0, 0);
    operands::CastList none;
    EXPECT_FALSE(operands::RewriteDereference(table, none));

    // An int where a pointer to a structure is expected gets a cast; a
    // derived class where its base is expected needs none.
    Var number("n", kVarName);
    number.typeRef.type = intType;
    operands::CastList toPointer;
    EXPECT_TRUE(operands::AgreeType(number, TypeRef{Pointer(outer), nullptr, -1}, toPointer));
    EXPECT_EQ(CastChainText(number, toPointer.Text()), "(Outer*)n");
    Var object("d", kVarName);
    object.typeRef.type = Pointer(derived);
    operands::CastList toBase;
    EXPECT_FALSE(operands::AgreeType(object, TypeRef{Pointer(base), nullptr, -1}, toBase));
    EXPECT_TRUE(toBase.Empty());

    // A structure expected where its first member's type is given.
    Var whole("o", kVarName);
    whole.typeRef.type = outer;
    whole.wholeObject = 1;
    operands::CastList first;
    EXPECT_TRUE(operands::AgreeType(whole, TypeRef{intType, nullptr, -1}, first));
    EXPECT_EQ(CastChainText(whole, first.Text()), "o.x");
}

TEST_F(ResolveOperandTest, DifferentBasicTypesAreReportedNotCast) {
    Var chain("f", kVarName);
    chain.typeRef.type = floatType;
    operands::CastList cast;
    EXPECT_FALSE(operands::AgreeType(chain, TypeRef{intType, nullptr, -1}, cast));
    EXPECT_TRUE(cast.Empty());
    EXPECT_TRUE(machine.Logged("Var: Comparision different base types: float -> int")) << machine.AllLines();
}

TEST_F(ResolveOperandTest, PointerArithmeticNamesMembersAndElements) {
    machine.Set(kEsi, "p", Pointer(outer));
    machine.Set(kEbx, "q", Pointer(intType));
    // add esi, 4 then [esi+4]: the member of the member.
    operands::ApplyOperation(machine.registers[kEsi - 8], Immediate(4), kOpAdd, 0);
    EXPECT_EQ(machine.registers[kEsi - 8].Text(), "p->inner");
    EXPECT_EQ(Resolve(Operand({0x8B, 0x46, 0x04}, 1)), "p->inner.b");
    // add ebx, 8 on an int pointer counts elements; [ebx] reads through it.
    operands::ApplyOperation(machine.registers[kEbx - 8], Immediate(8), kOpAdd, 0);
    EXPECT_EQ(machine.registers[kEbx - 8].Text(), "q + 2");
    // this + the offset of a member names it.
    machine.thisType = Pointer(derived);
    machine.Set(kEdi, "this", Pointer(derived), kVarThis);
    operands::ApplyOperation(machine.registers[kEdi - 8], Immediate(8), kOpAdd, 0);
    EXPECT_EQ(machine.registers[kEdi - 8].Text(), "this->extra");
    EXPECT_EQ(Resolve(Operand({0x8B, 0x07}, 1)), "this->extra");
    // An index plus the address of a global array is the array's element.
    machine.Set(kEcx, "i", intType);
    operands::ApplyOperation(machine.registers[kEcx - 8], Immediate(kTable), kOpAdd, 0);
    EXPECT_EQ(machine.registers[kEcx - 8].Text(), "gTable[i]");
    EXPECT_TRUE(machine.lines.empty()) << machine.AllLines();
}

TEST_F(ResolveOperandTest, BitFieldAssignments) {
    struct Case {
        int op;
        uint32_t constant;
        bool rewritten;
        const char* text;  // "target = value" afterwards
    };
    const Case cases[] = {
        {kOpOr, 8, true, "gFlags.bit3 = 1"},    // s.flags = s.flags | 8
        {kOpAnd, ~4u, true, "gFlags.bit2 = 0"},  // s.flags = s.flags & ~4
        {kOpOr, 5, false, "gFlags.flags = gFlags.flags | 5"},  // two fields: no single one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Var target = ReadFlags();
        Var value = target;
        value.Append(c.op, int32_t(c.constant));
        EXPECT_EQ(operands::RewriteBitFieldAssignment(target, value), c.rewritten);
        EXPECT_EQ(target.Text() + " = " + value.Text(), c.text);
    }
}

TEST_F(ResolveOperandTest, BitFieldReads) {
    // (s.flags >> 1) & 1 reads the field bit1.
    Var masked = ReadFlags();
    masked.Append(kOpShr, 1);
    EXPECT_TRUE(operands::RewriteMaskedBitField(masked, 1));
    EXPECT_EQ(masked.Text(), "gFlags.bit1");
    EXPECT_EQ(masked.kind, kVarBitField);
    EXPECT_EQ(masked.auxA, 1);
    // (s.flags << 29) >> 31 (arithmetic) extracts the signed field bit2.
    Var signedField = ReadFlags();
    signedField.Append(kOpShl, 29);
    EXPECT_TRUE(operands::RewriteSignExtendedBitField(signedField, 31));
    EXPECT_EQ(signedField.Text(), "gFlags.bit2");
    EXPECT_EQ(signedField.kind, kVarBitField);
    EXPECT_EQ(signedField.auxA, 2);
    // s.flags | 2 sets the field bit1.
    operands::BitFieldMember field;
    ASSERT_TRUE(operands::FindOrBitField(ReadFlags(), 2, &field));
    EXPECT_EQ(field.path, "bit1");
    EXPECT_EQ(field.type, uintType);
    // A member that is no bit field's word has none.
    Var other = ReadFlags(4);
    EXPECT_EQ(other.Text(), "gFlags.other");
    EXPECT_FALSE(operands::RewriteMaskedBitField(other, 1));
    EXPECT_EQ(other.Text(), "gFlags.other");
}

TEST_F(ResolveOperandTest, TheAdjustedThisOfAMethod) {
    // A method whose `this` points 4 bytes into its object.
    machine.thisType = Pointer(derived);
    machine.thisAdjustment = 4;
    machine.Set(kEdi, "this", Pointer(derived), kVarThis);
    EXPECT_EQ(Resolve(Operand({0x8B, 0x47, 0x04}, 1)), "this->extra");  // mov eax, [edi+4]
    // sub edi, 4 moves it back to the object's start.
    operands::ApplyOperation(machine.registers[kEdi - 8], Immediate(4), kOpSub, 0);
    EXPECT_EQ(machine.registers[kEdi - 8].Text(), "this");
    EXPECT_EQ(Resolve(Operand({0x8B, 0x47, 0x08}, 1)), "this->extra");  // mov eax, [edi+8]
    // Another pointer of the class is not adjusted.
    machine.Set(kEsi, "d", Pointer(derived));
    EXPECT_EQ(Resolve(Operand({0x8B, 0x46, 0x08}, 1)), "d->extra");
}

std::vector<uint32_t>& References() {
    static std::vector<uint32_t> references;
    return references;
}

TEST_F(ResolveOperandTest, GlobalsNamedByImmediatesAreReferenced) {
    References().clear();
    operands::gOperandHooks.recordReference = [](uint32_t address) { References().push_back(address); };
    Resolve(Immediate(kTable));
    Resolve(Immediate(0x12345678));
    Global("std::npos", kData + 0x70, intType);
    Resolve(Immediate(kData + 0x70));
    EXPECT_EQ(References(), std::vector<uint32_t>{kTable});
}

TEST_F(ResolveOperandTest, HostileTypeGraphsEnd) {
    // A class that is its own base and its own member.
    vSymTypeUDT* loop = Udt("Loop", 16, kUdtClass);
    loop->AddBaseClass(loop, kPublic, 0);
    Member(loop, "self", loop, 4);
    Member(loop, "tail", intType, 12);
    machine.Set(kEsi, "p", Pointer(loop));
    machine.thisType = Pointer(loop);
    machine.Set(kEdi, "this", Pointer(loop), kVarThis);
    for (uint8_t displacement : {0x00, 0x04, 0x08, 0x0C, 0x10, 0x40}) {
        Resolve(Operand({0x8B, 0x46, displacement}, 1));  // mov eax, [esi+d]
        Resolve(Operand({0x8B, 0x47, displacement}, 1));  // mov eax, [edi+d]
    }
    Var whole("l", kVarName);
    whole.typeRef.type = loop;
    operands::FirstMember(whole);
    operands::CastList cast;
    operands::AgreeType(whole, TypeRef{outer, nullptr, -1}, cast);
    operands::BitFieldMember field;
    EXPECT_FALSE(operands::FindBitField(loop, 3, 1, &field));
    Var self("s", kVarName);
    self.typeRef.type = Pointer(loop);
    operands::ApplyOperation(self, Immediate(8), kOpAdd, 0);
    EXPECT_TRUE(operands::IsThis(machine.registers[kEdi - 8]));
}

TEST_F(ResolveOperandTest, ZeroSizesGiveNoIndex) {
    // An array of empty structures: no division, the access stays at the array.
    vSymTypeUDT* empty = Udt("Empty", 0);
    Global("gEmpty", kData + 0x80, Array(empty, 4));
    machine.Set(kEcx, "i", intType);
    EXPECT_NO_FATAL_FAILURE(Resolve(Operand({0x8B, 0x05, 0x84, 0x30, 0x40, 0x00}, 1)));
    EXPECT_NO_FATAL_FAILURE(Resolve(Operand({0x8B, 0x04, 0x8D, 0x84, 0x30, 0x40, 0x00}, 1)));
    // A pointer to it indexed and displaced: address arithmetic.
    machine.Set(kEsi, "e", Pointer(registry.CreateBasic(kBasicVoid, "void", 0)));
    EXPECT_EQ(Resolve(Operand({0x8B, 0x46, 0x08}, 1)), "e + 8");
}

}  // namespace
