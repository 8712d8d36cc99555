// Initial values of globals read from a hand-made image: the shapes a type
// gives them, the declaration statement that prints them, and the bounds
// that keep a hostile type from reading past the image's data or recursing
// without end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "program/GlobalValues.h"
#include "program/ModuleEntities.h"
#include "standin/database.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeEnum.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/cpp_phrases/PhraseTestSupport.h"
#include "tests/standin/pe_builder.h"

namespace {

using phrasetest::Warnings;

constexpr uint32_t kData = 0x403000;
constexpr uint32_t kDataSize = 0x80;
constexpr uint32_t kEnd = kData + kDataSize;

// Offsets of the values inside .data.
enum : uint32_t {
    kHello = 0x00,        // "hello\0"
    kTable = 0x08,        // int 1, 2, 3
    kPair = 0x20,         // short -2, two bytes of padding, int 0x12345678
    kInnerZero = 0x30,    // "ab\0d\0"
    kRate = 0x38,         // double 2.5
    kPointers = 0x40,     // 0, 0x403008
    kWords = 0x48,        // unsigned int 0xFFFFFFFF, unsigned short 0xFFFF, char -1 (0xFF), bool 1
    kBits = 0x50,         // bit fields -2 (3 bits), 9 (5 bits), 5 (4 bits unsigned), then int 7
    kTail = kDataSize - 16,  // int 10, 11, 12, 13: the last words of the data
};

std::vector<uint8_t> ValueImage() {
    standin_test::TestImage image;
    standin_test::TestSection text{".text", 0x1000, 0, std::vector<uint8_t>(0x10, 0xC3), 0x60000020};
    std::vector<uint8_t> data(kDataSize, 0);
    standin_test::PutText(data, kHello, "hello");
    for (uint32_t i = 0; i < 3; ++i) standin_test::Put32(data, kTable + 4 * i, i + 1);
    standin_test::Put16(data, kPair, 0xFFFE);
    standin_test::Put16(data, kPair + 2, 0xAAAA);
    standin_test::Put32(data, kPair + 4, 0x12345678);
    standin_test::PutText(data, kInnerZero, std::string("ab\0d", 4));
    standin_test::Put32(data, kRate, 0x00000000);
    standin_test::Put32(data, kRate + 4, 0x40040000);
    standin_test::Put32(data, kPointers + 4, kData + kTable);
    standin_test::Put32(data, kWords, 0xFFFFFFFF);
    standin_test::Put16(data, kWords + 4, 0xFFFF);
    data[kWords + 6] = 0xFF;
    data[kWords + 7] = 1;
    data[kBits] = 0x4E;  // 110 (-2), then 01001 (9)
    data[kBits + 1] = 0xF5;  // 0101 (5), then bits of no field
    standin_test::Put32(data, kBits + 4, 7);
    for (uint32_t i = 0; i < 4; ++i) standin_test::Put32(data, kTail + 4 * i, 10 + i);
    image.sections = {text, {".data", kData - image.imageBase, 0x10000, data, 0xC0000040}};
    return image.Build();
}

class GlobalValues : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto image = host::PeImage::FromBytes(ValueImage(), "values.exe", &error);
        ASSERT_NE(image, nullptr) << error;
        ASSERT_TRUE(host::OpenDatabase(std::move(image), &error)) << error;
        gSymTypes = &registry;
        registry.CreateStandardTypes();
        charType = registry.CreateBasic(kBasicChar, "char", 1);
        shortType = registry.CreateBasic(kBasicShort, "short", 2);
        intType = registry.CreateBasic(kBasicInt, "int", 4);
    }
    void TearDown() override {
        gSymTypes = nullptr;
        host::CloseDatabase();
    }

    vSymTypeArray* Array(vSymType* element, int32_t count) {
        return registry.CreateArray(count, element, nullptr, SizeOf(element) * uint32_t(count), true, true);
    }

    // struct Pair { short a; int b; }
    vSymTypeUDT* Pair() {
        vSymTypeUDT* pair = registry.CreateUDT("Pair", 8, kUdtStruct, 0, true);
        pair->AddMember("a", shortType, 0, 16, kAccessPublic, false, true, true);
        pair->AddMember("b", intType, 32, 32, kAccessPublic, false, true, true);
        return pair;
    }

    struct Rendered {
        int result;
        std::vector<std::string> values;
        std::string statement;
    };
    // Renders the value of `type` at `offset` into a global named "g" and
    // compiles its declaration.
    Rendered Render(vSymType* type, uint32_t offset, uint32_t end = kEnd) {
        vSymTypeData* symbol = registry.CreateGlobalData(nullptr, "g", 0, kData + offset, type, true);
        vCppData entity(nullptr, type, symbol);
        Rendered rendered;
        rendered.result = RenderValue(entity, type, kData + offset, end);
        for (vPhrase* value : entity.initialValues) rendered.values.push_back(value->Text());
        entity.Compile();
        rendered.statement = entity.declaration.Text();
        return rendered;
    }

    vMsSymType registry;
    vSymType* charType = nullptr;
    vSymType* shortType = nullptr;
    vSymType* intType = nullptr;
};

using Values = std::vector<std::string>;

TEST_F(GlobalValues, ShapesAndDeclarations) {
    vSymType* unsignedInt = registry.CreateBasic(kBasicUInt, "unsigned int", 4);
    vSymType* unsignedShort = registry.CreateBasic(kBasicUShort, "unsigned short", 2);
    vSymType* boolType = registry.CreateBasic(kBasicBool, "bool", 1);
    vSymTypeUDT* words = registry.CreateUDT("Words", 8, kUdtStruct, 0, true);
    words->AddMember("u", unsignedInt, 0, 32, kAccessPublic, false, true, true);
    words->AddMember("s", unsignedShort, 32, 16, kAccessPublic, false, true, true);
    words->AddMember("c", charType, 48, 8, kAccessPublic, false, true, true);
    words->AddMember("b", boolType, 56, 8, kAccessPublic, false, true, true);
    vSymTypeUDT* number = registry.CreateUDT("Number", 4, kUdtUnion, 0, true);
    number->AddMember("i", intType, 0, 32, kAccessPublic, false, true, true);
    number->AddMember("c", Array(charType, 4), 0, 32, kAccessPublic, false, true, true);

    // struct Flags { int a : 3; int b : 5; unsigned c : 4; int d; }
    vSymTypeUDT* flags = registry.CreateUDT("Flags", 8, kUdtStruct, 0, true);
    flags->AddMember("a", intType, 0, 3, kAccessPublic, false, true, true);
    flags->AddMember("b", intType, 3, 5, kAccessPublic, false, true, true);
    flags->AddMember("c", unsignedInt, 8, 4, kAccessPublic, false, true, true);
    flags->AddMember("d", intType, 32, 32, kAccessPublic, false, true, true);
    // struct Derived : Base { int y; }, Base { int x; }
    vSymTypeUDT* base = registry.CreateUDT("Base", 4, kUdtStruct, 0, true);
    base->AddMember("x", intType, 0, 32, kAccessPublic, false, true, true);
    vSymTypeUDT* derived = registry.CreateUDT("Derived", 8, kUdtStruct, 0, true);
    derived->AddBaseClass(base, kAccessPublic, 0);
    derived->AddMember("y", intType, 32, 32, kAccessPublic, false, true, true);
    vSymTypeEnum* shade = registry.CreateEnum("Shade", intType, 0, true, true);
    shade->AddEnumerator("kDark", 1, true, true);
    shade->AddEnumerator("kLight", 2, true, true);

    struct Case {
        const char* what;
        vSymType* type;
        uint32_t offset;
        Values values;
        const char* statement;
    };
    const Case cases[] = {
        {"a char array holding one string", Array(charType, 6), kHello, {"\"hello\""}, "char g[6] = \"hello\";"},
        {"an int table", Array(intType, 3), kTable, {"1", "2", "3"}, "int g[3] = { 1, 2, 3 };"},
        {"a single value", intType, kTable, {"1"}, "int g = 1;"},
        // a at offset 0 by its word, b at offset 4: the padding is skipped.
        {"a struct of short and int", Pair(), kPair, {"-2", "305419896"}, "Pair g = { -2, 305419896 };"},
        {"an array of one struct, flat", Array(Pair(), 1), kPair, {"-2", "305419896"},
         "Pair g[1] = { -2, 305419896 };"},
        // A zero inside the array: one constant per char.
        {"chars with an inner zero", Array(charType, 5), kInnerZero, {"97", "98", "0", "100", "0"},
         "char g[5] = { 97, 98, 0, 100, 0 };"},
        // Shorter than the string: no terminating zero inside the array.
        {"chars without their zero", Array(charType, 3), kHello, {"104", "101", "108"},
         "char g[3] = { 104, 101, 108 };"},
        {"a double", registry.CreateBasic(kBasicDouble, "double", 8), kRate, {"2.5"}, "double g = 2.5;"},
        {"pointers", Array(registry.CreatePointer(intType, true), 2), kPointers, {"NULL", "(int*)0x00403008"},
         "int* g[2] = { NULL, (int*)0x00403008 };"},
        {"unsigned, signed and bool words", words, kWords, {"0xFFFFFFFF", "65535", "-1", "1"},
         "Words g = { 0xFFFFFFFF, 65535, -1, 1 };"},
        // A union is its first member; braces even for its one value.
        {"a union", number, kTable, {"1"}, "Number g = { 1 };"},
        {"an array of one int", Array(intType, 1), kTable, {"1"}, "int g[1] = { 1 };"},
        {"a base class first", derived, kTable, {"1", "2"}, "Derived g = { 1, 2 };"},
        {"bit fields", flags, kBits, {"-2", "9", "5", "7"}, "Flags g = { -2, 9, 5, 7 };"},
        // Enumerators by name; a value without one cast to the enumeration.
        {"enumerators", Array(shade, 3), kTable, {"kDark", "kLight", "(Shade)3"},
         "Shade g[3] = { kDark, kLight, (Shade)3 };"},
        {"nothing rendered", intType, kTable, {}, "int g;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rendered rendered = c.values.empty() ? Render(c.type, c.offset, kData + c.offset) : Render(c.type, c.offset);
        EXPECT_EQ(rendered.result, 1);
        EXPECT_EQ(rendered.values, c.values);
        EXPECT_EQ(rendered.statement, c.statement);
    }
}

TEST_F(GlobalValues, MissingAndUnreadableTypesAreWarned) {
    Warnings warnings;
    Rendered untyped = Render(nullptr, kTable);
    EXPECT_EQ(untyped.result, 0);
    EXPECT_EQ(untyped.statement, "g;");

    // The members before a failing one stay.
    vSymTypeUDT* broken = registry.CreateUDT("Broken", 8, kUdtStruct, 0, true);
    broken->AddMember("a", intType, 0, 32, kAccessPublic, false, true, true);
    broken->AddMember("f", registry.CreateFunctionType(0, 0, true, true), 32, 32, kAccessPublic, false, true, true);
    Rendered partial = Render(broken, kTable);
    EXPECT_EQ(partial.result, 0);
    EXPECT_EQ(partial.values, Values{"1"});

    Rendered wide = Render(registry.CreateBasic(kBasicWChar, "wchar_t", 2), kTable);
    EXPECT_EQ(wide.result, 0);
    EXPECT_EQ(wide.values, Values{});

    const std::vector<std::string> expected = {
        "CppData: (0x00403008) Values without type!",
        "CppData: SymTagFunctionType (0x0040300C) Unhandled type values!",
        "CppData: SymTagBaseType (0x00403008) Unhandled type values!",
    };
    size_t found = 0;
    for (const std::string& line : Warnings::Lines())
        for (const std::string& message : expected) found += line.find(message) != std::string::npos;
    EXPECT_EQ(found, expected.size());
}

// An array claiming 2^31 - 1 elements renders the elements that lie in the
// data; elements of size 0 render nothing; the walk stays quick.
TEST_F(GlobalValues, HugeCountsStopAtTheEndOfTheData) {
    auto started = std::chrono::steady_clock::now();
    Rendered tail = Render(registry.CreateArray(0x7FFFFFFF, intType, nullptr, 0, true, true), kTail);
    EXPECT_EQ(tail.result, 1);
    EXPECT_EQ(tail.values, (Values{"10", "11", "12", "13"}));

    // The same inside a structure: its size is 8, so no more than two words.
    vSymTypeUDT* holder = registry.CreateUDT("Holder", 8, kUdtStruct, 0, true);
    holder->AddMember("items", registry.CreateArray(0x7FFFFFFF, intType, nullptr, 0, true, true), 0, 32,
                      kAccessPublic, false, true, true);
    Rendered held = Render(holder, kTail);
    EXPECT_EQ(held.values, (Values{"10", "11"}));

    // A structure larger than what is left of the data.
    vSymTypeUDT* big = registry.CreateUDT("Big", 0x10000, kUdtStruct, 0, true);
    big->AddMember("a", intType, 0, 32, kAccessPublic, false, true, true);
    big->AddMember("b", intType, 0x8000 * 8, 32, kAccessPublic, false, true, true);
    Rendered cut = Render(big, kTail);
    EXPECT_EQ(cut.result, 1);
    EXPECT_EQ(cut.values, Values{"10"});

    vSymTypeUDT* empty = registry.CreateUDT("Empty", 0, kUdtStruct, 0, true);
    Rendered none = Render(registry.CreateArray(0x7FFFFFFF, empty, nullptr, 0, true, true), kTable);
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.values, Values{});
    EXPECT_EQ(none.statement, "Empty g[2147483647];");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// Types nested deeper than the bound, and a structure that holds itself,
// end with a failure instead of running out of stack.
TEST_F(GlobalValues, NestingIsBounded) {
    vSymType* nested = intType;
    for (int level = 0; level < kMaxValueDepth; ++level) nested = Array(nested, 1);
    EXPECT_EQ(Render(nested, kTable).values, Values{"1"});  // just within the bound
    EXPECT_EQ(Render(Array(nested, 1), kTable).result, 0);

    vSymTypeUDT* loop = registry.CreateUDT("Loop", 4, kUdtStruct, 0, true);
    loop->AddMember("self", loop, 0, 32, kAccessPublic, false, true, true);
    ASSERT_EQ(loop->members.Count(), 1);
    Rendered looped = Render(loop, kTable);
    EXPECT_EQ(looped.result, 0);
    EXPECT_EQ(looped.values, Values{});
}

}  // namespace
