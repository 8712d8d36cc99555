// Width codes: names, sizes and default types from the registry.
#include <gtest/gtest.h>

#include <string>

#include "symbols/vMsSymType.h"
#include "tests/vars/WarningCapture.h"
#include "vars/DataWidth.h"

namespace {

// Each case checks a width code's name, its size, and the warning the size lookup logs, or its
// absence.
TEST(DataWidth, NamesAndSizes) {
    // While this object lives, hooked log lines collect in one record, and each Take empties it,
    // so each loop pass sees only the warnings of its own case.
    varstest::WarningCapture warnings;
    struct Case {
        int code;
        const char* name;
        uint32_t size;
    };
    // Codes 5 to 8 have size 0, and a zero size is the case that must log "Unhandled data size"
    // with the code's name.
    const Case cases[] = {
        {0, "byte", 1},  {1, "word", 2},     {2, "dword", 4}, {3, "float", 4},   {4, "double", 8},
        {5, "tbyte", 0}, {6, "packreal", 0}, {7, "qword", 0}, {8, "byte16", 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DataWidthName(c.code), c.name);
        EXPECT_EQ(DataWidthSize(c.code), c.size) << c.name;
        // For example code 7 ("qword", size 0) expects "Warn:  Var: Unhandled data size -
        // qword\n", while code 2 (size 4) expects nothing.
        std::string expected = c.size ? "" : std::string("Warn:  Var: Unhandled data size - ") + c.name + "\n";
        EXPECT_EQ(warnings.Take(), expected) << c.name;
    }
    // Beyond the table: no name, and nothing read out of bounds.
    EXPECT_STREQ(DataWidthName(9), "");
    EXPECT_STREQ(DataWidthName(-1), "");
    EXPECT_EQ(DataWidthSize(200), 0u);
    // Three lookups run after the last Take but only one line is expected, so the name lookups log
    // nothing; the size lookup for 200 warns with an empty name.
    EXPECT_EQ(warnings.Take(), "Warn:  Var: Unhandled data size - \n");
}

// Each test gets a fresh registry through the global gSymTypes pointer and clears the pointer
// afterwards, so DefaultTypeForWidth sees only the types that test registers.
class DefaultTypes : public testing::Test {
protected:
    void SetUp() override { gSymTypes = &registry; }
    void TearDown() override { gSymTypes = nullptr; }
    vMsSymType registry;
    varstest::WarningCapture warnings;
};

TEST_F(DefaultTypes, LookedUpByNameInTheRegistry) {
    // The standard types every load registers: no default type is missing.
    registry.CreateStandardTypes();
    struct Case {
        int code;
        const char* name;
        uint32_t size;
    };
    const Case cases[] = {
        {kWidthByte, "char", 1},    {kWidthWord, "word", 2},     {kWidthDword, "int", 4},
        {kWidthFloat, "float", 4},  {kWidthDouble, "double", 8},
    };
    for (const Case& c : cases) {
        vSymType* type = DefaultTypeForWidth(c.code);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type, registry.FindType(0, c.name));
        EXPECT_EQ(type->GetSize(), c.size) << c.name;
    }
    // The word width's default type is a typedef whose underlying type is named "unsigned short".
    EXPECT_EQ(DefaultTypeForWidth(kWidthWord)->tag, static_cast<uint32_t>(kTagTypedef));
    EXPECT_EQ(DefaultTypeForWidth(kWidthWord)->GetType()->GetName(), "unsigned short");
    EXPECT_EQ(warnings.Take(), "");
}

// Only "int" is registered, so the word type cannot be found.
TEST_F(DefaultTypes, MissingTypeIsNullWithoutWarningOtherWidthsWarn) {
    registry.CreateBasic(kBasicInt, "int", 4);
    // A missing registered type gives null with no warning; tbyte and qword below warn instead,
    // one line each, in call order.
    EXPECT_EQ(DefaultTypeForWidth(kWidthWord), nullptr);
    EXPECT_EQ(warnings.Take(), "");
    EXPECT_EQ(DefaultTypeForWidth(kWidthTbyte), nullptr);
    EXPECT_EQ(DefaultTypeForWidth(kWidthQword), nullptr);
    EXPECT_EQ(warnings.Take(),
              "Warn:  Var: Can't create default type for size - tbyte\n"
              "Warn:  Var: Can't create default type for size - qword\n");
    // With no registry at all, even the dword width, whose "int" is registered, gives null.
    gSymTypes = nullptr;
    EXPECT_EQ(DefaultTypeForWidth(kWidthDword), nullptr);
}

}  // namespace
