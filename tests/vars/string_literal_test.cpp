// String literals read from a hand-made image (escapes, wide text to UTF-8,
// strings running into the end of their segment), their types, and the type
// their owner is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "standin/database.h"
#include "symbols/vMsSymType.h"
#include "tests/standin/pe_builder.h"
#include "vars/StringLiteral.h"
#include "vars/Utf16.h"

using standin_test::TestImage;
using standin_test::TestSection;

namespace {

constexpr uint32_t kRdata = 0x402000;
constexpr uint32_t kTail = 0x403000;  // a segment filled to its last byte
constexpr uint32_t kTailSize = 0x21000;  // more than the bound, in wide characters too
constexpr uint32_t kNext = kTail + kTailSize;  // the segment right after it

// Offsets of the strings inside .rdata.
enum : uint32_t {
    kPlainTabQuote = 0x00,  // a \t " \0
    kControls = 0x10,       // x \n \r \\ y \0
    kRawBytes = 0x20,       // 01 E9 7F \0
    kEmpty = 0x30,          // \0
    kWideText = 0x40,       // L"Hi\n\"\\" \0
    kWideBmp = 0x60,        // é € \0
    kWidePair = 0x70,       // U+1F600 as a pair, then 'A'
    kWideLoneHigh = 0x80,   // D800 'A' \0
    kWideLoneLow = 0x90,    // DC00 'B' \0
    kWideHighAtEnd = 0xA0,  // 'C' D83D \0
    kRdataSize = 0x200,
};

void PutWide(std::vector<uint8_t>& data, uint32_t at, std::initializer_list<uint16_t> units) {
    for (uint16_t unit : units) {
        standin_test::Put16(data, at, unit);
        at += 2;
    }
    standin_test::Put16(data, at, 0);
}

std::vector<uint8_t> LiteralImage() {
    TestImage image;
    TestSection text{".text", 0x1000, 0, std::vector<uint8_t>(0x10, 0xC3), 0x60000020};

    std::vector<uint8_t> rdata(kRdataSize, 0);
    standin_test::PutText(rdata, kPlainTabQuote, "a\t\"");
    standin_test::PutText(rdata, kControls, "x\n\r\\y");
    standin_test::PutText(rdata, kRawBytes, "\x01\xE9\x7F");
    PutWide(rdata, kWideText, {'H', 'i', '\n', '"', '\\'});
    PutWide(rdata, kWideBmp, {0x00E9, 0x20AC});
    PutWide(rdata, kWidePair, {0xD83D, 0xDE00, 'A'});
    PutWide(rdata, kWideLoneHigh, {0xD800, 'A'});
    PutWide(rdata, kWideLoneLow, {0xDC00, 'B'});
    PutWide(rdata, kWideHighAtEnd, {'C', 0xD83D});

    // Not one zero byte up to the segment's end, which is "Q" as a wide
    // character, a high surrogate, "AAxyzw" and another high surrogate.
    std::vector<uint8_t> tail(kTailSize, 'A');
    std::memcpy(tail.data() + kTailSize - 12, "Q\x00\x3D\xD8" "AAxyzw\x3D\xD8", 12);
    std::vector<uint8_t> next(0x200, 'N');

    image.sections = {text, {".rdata", kRdata - image.imageBase, 0, rdata},
                      {".tail", kTail - image.imageBase, 0, tail}, {".next", kNext - image.imageBase, 0, next}};
    return image.Build();
}

class LiteralDatabase : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto image = host::PeImage::FromBytes(LiteralImage(), "literals.exe", &error);
        ASSERT_NE(image, nullptr) << error;
        ASSERT_TRUE(host::OpenDatabase(std::move(image), &error)) << error;
        gSymTypes = &registry;
    }
    void TearDown() override {
        gSymTypes = nullptr;
        host::CloseDatabase();
    }
    vMsSymType registry;
};

TEST_F(LiteralDatabase, TextOfNarrowAndWideLiterals) {
    // The image is laid out as meant: the tail segment ends where the next begins.
    ASSERT_EQ(host::getseg(kTail)->endEA, kNext);
    ASSERT_EQ(host::get_byte(kNext), 'N');

    struct Case {
        uint32_t address;
        bool wide;
        std::string text;
    };
    const Case cases[] = {
        {kRdata + kPlainTabQuote, false, R"("a\t\"")"},
        {kRdata + kControls, false, R"("x\n\r\\y")"},
        {kRdata + kRawBytes, false, "\"\x01\xE9\x7F\""},  // copied as they are
        {kRdata + kEmpty, false, R"("")"},
        {kRdata + kEmpty, true, R"(L"")"},
        {kRdata + kWideText, true, R"(L"Hi\n\"\\")"},
        {kRdata + kWideBmp, true, "L\"\xC3\xA9\xE2\x82\xAC\""},
        {kRdata + kWidePair, true, "L\"\xF0\x9F\x98\x80" "A\""},
        {kRdata + kWideLoneHigh, true, "L\"\xEF\xBF\xBD" "A\""},
        {kRdata + kWideLoneLow, true, "L\"\xEF\xBF\xBD" "B\""},
        {kRdata + kWideHighAtEnd, true, "L\"C\xEF\xBF\xBD\""},
        // A narrow reading of a wide literal stops at the first zero byte.
        {kRdata + kWideText, false, R"("H")"},
        // Into the end of the segment: nothing of the next segment is read.
        {kNext - 6, false, "\"xyzw=\xD8\""},
        {kNext - 1, false, "\"\xD8\""},
        // Wide: the words "xy", "zw", then a high surrogate with no room
        // for its partner.
        {kNext - 6, true, "L\"\xE7\xA5\xB8\xE7\x9D\xBA\xEF\xBF\xBD\""},
        // Wide: an odd byte left before the end is no character.
        {kNext - 7, true, "L\"\xE7\xA1\x81\xE7\xA9\xB9\xE3\xB5\xB7\""},
        {kNext - 1, true, R"(L"")"},
        // A high surrogate followed by no low one, then the rest to the end.
        {kNext - 12, true, "L\"Q\xEF\xBF\xBD\xE4\x85\x81\xE7\xA5\xB8\xE7\x9D\xBA\xEF\xBF\xBD\""},
        // Outside every segment: nothing read.
        {0x10000000, false, R"("")"},
        {0xFFFFFFFF, true, R"(L"")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLiteralText(c.address, c.wide), c.text) << std::hex << c.address << (c.wide ? " wide" : "");
}

TEST_F(LiteralDatabase, LongLiteralStopsAtTheBound) {
    std::string text = ReadLiteralText(kTail, false);
    ASSERT_EQ(text.size(), kMaxLiteralLength + 2);
    EXPECT_EQ(text.front(), '"');
    EXPECT_EQ(text.back(), '"');
    EXPECT_EQ(std::count(text.begin(), text.end(), 'A'), kMaxLiteralLength);
    EXPECT_EQ(ReadLiteralText(kTail, true).size(), 3 * kMaxLiteralLength + 3);  // L"...", U+4141 is 3 bytes
}

TEST_F(LiteralDatabase, ElementTypeDecidesWidthAndLeafType) {
    vSymType* charType = registry.CreateBasic(kBasicChar, "char", 1);
    vSymType* wcharType = registry.CreateBasic(kBasicWChar, "wchar_t", 2);
    vSymType* intType = registry.CreateBasic(kBasicInt, "int", 4);

    // A wide literal met first creates the string type with kind 1.
    StringLiteral wide = ReadStringLiteral(registry.CreateArray(6, wcharType, intType, 12, true, true), kRdata + kWideText);
    EXPECT_TRUE(wide.wide);
    EXPECT_EQ(wide.text, R"(L"Hi\n\"\\")");
    ASSERT_NE(wide.leafType, nullptr);
    EXPECT_EQ(wide.leafType->GetName(), kStringLeafName);
    EXPECT_EQ(static_cast<vSymTypeSpecial*>(wide.leafType)->specialKind, 1u);
    EXPECT_EQ(registry.FindType(kTagSpecialType, kStringLeafName), wide.leafType);

    // A narrow literal takes the narrow string type, never the wide one met first.
    StringLiteral narrow = ReadStringLiteral(registry.CreatePointer(charType, false), kRdata + kControls);
    EXPECT_FALSE(narrow.wide);
    EXPECT_EQ(narrow.text, R"("x\n\r\\y")");
    ASSERT_NE(narrow.leafType, nullptr);
    EXPECT_EQ(static_cast<vSymTypeSpecial*>(narrow.leafType)->specialKind, 0u);
    EXPECT_EQ(ReadStringLiteral(registry.CreatePointer(wcharType, false), kRdata + kWideBmp).leafType, wide.leafType);

    // A typedef is looked through.
    vSymType* lpcwstr = registry.CreateTypedef(registry.CreatePointer(wcharType, false), "LPCWSTR", true);
    EXPECT_TRUE(ReadStringLiteral(lpcwstr, kRdata + kWideBmp).wide);

    // A special string type is no basic element: the leaf keeps its type.
    StringLiteral special = ReadStringLiteral(registry.CreateSpecial("`string'", 1), kRdata + kWideText);
    EXPECT_TRUE(special.wide);
    EXPECT_EQ(special.text, R"(L"Hi\n\"\\")");
    EXPECT_EQ(special.leafType, nullptr);

    // No type: a narrow literal.
    StringLiteral untyped = ReadStringLiteral(nullptr, kRdata + kPlainTabQuote);
    EXPECT_FALSE(untyped.wide);
    EXPECT_EQ(untyped.text, R"("a\t\"")");
    EXPECT_EQ(untyped.leafType, nullptr);
}

TEST(StringLiteralType, OneOfEachKindAndNeedsARegistry) {
    EXPECT_EQ(StringLiteralType(false), nullptr);
    vMsSymType registry;
    gSymTypes = &registry;
    vSymTypeSpecial* narrow = StringLiteralType(false);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->specialKind, 0u);
    vSymTypeSpecial* wide = StringLiteralType(true);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->specialKind, 1u);
    EXPECT_EQ(StringLiteralType(false), narrow);
    EXPECT_EQ(StringLiteralType(true), wide);
    gSymTypes = nullptr;
}

TEST(StringOwnerType, ChosenByTheLeafType) {
    vMsSymType registry;
    gSymTypes = &registry;
    vSymType* voidType = registry.CreateBasic(kBasicVoid, "void", 0);
    vSymType* charType = registry.CreateBasic(kBasicChar, "char", 1);
    vSymType* wcharType = registry.CreateBasic(kBasicWChar, "wchar_t", 2);
    vSymType* intType = registry.CreateBasic(kBasicInt, "int", 4);
    vSymType* udt = registry.CreateUDT("Name", 8, 1, 0, true);

    auto pointee = [](vSymType* type) { return type && type->IsPointer() ? type->GetType() : nullptr; };

    EXPECT_EQ(pointee(StringOwnerType(registry.CreatePointer(voidType, false))), charType);
    vSymType* intPointer = registry.CreatePointer(intType, false);
    EXPECT_EQ(StringOwnerType(intPointer), intPointer);
    EXPECT_EQ(pointee(StringOwnerType(registry.CreateSpecial("`string'", 0))), charType);
    EXPECT_EQ(pointee(StringOwnerType(registry.CreateSpecial("`string'", 1))), wcharType);
    EXPECT_EQ(StringOwnerType(registry.CreateSpecial("`vftable'", 2)), nullptr);
    EXPECT_EQ(pointee(StringOwnerType(udt)), udt);
    EXPECT_EQ(pointee(StringOwnerType(registry.CreateTypedef(udt, "NAME", true))), udt);
    EXPECT_EQ(StringOwnerType(intType), nullptr);
    EXPECT_EQ(StringOwnerType(nullptr), nullptr);
    gSymTypes = nullptr;
}

TEST(Utf16, PairsAndUnpairedSurrogates) {
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00E9\u07FF\u0800\uFFFF", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"\U0001F600\U0010FFFF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {std::u16string{0xD800}, "\xEF\xBF\xBD"},
        {std::u16string{0xDC00, 'x'}, "\xEF\xBF\xBDx"},
        {std::u16string{0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8);
}

// A literal of one of our test programs, found by its bytes in ".rdata".
TEST(ProgramLiteral, ReadFromARealImage) {
    const char* path = QUARNIX_TEST_DATA "/programs/globals.exe";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no test program " << path;
    std::string error;
    ASSERT_TRUE(host::OpenDatabase(path, &error)) << error;
    const host::segment_t* rdata = host::get_segm_by_name(".rdata");
    ASSERT_NE(rdata, nullptr);
    std::vector<uint8_t> bytes(rdata->size());
    host::get_many_bytes(rdata->startEA, bytes.data(), bytes.size());
    const std::string wanted = "registry had %d names\n";
    auto found = std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end());
    ASSERT_NE(found, bytes.end());
    uint32_t address = rdata->startEA + uint32_t(found - bytes.begin());
    EXPECT_EQ(ReadLiteralText(address, false), R"("registry had %d names\n")");
    host::CloseDatabase();
}

// Damaged images that still load: literals at the start and the last byte of
// every segment stay within their segment and end with a quote.
TEST(DamagedImages, LiteralsStayInTheirSegment) {
    const std::filesystem::path dir = std::filesystem::path(QUARNIX_TEST_DATA) / "corpus" / "malformed";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string error;
        if (!host::OpenDatabase(entry.path().c_str(), &error)) continue;
        ++loaded;
        for (size_t i = 0; i < host::get_segm_qty(); ++i) {
            const host::segment_t* segment = host::getnseg(i);
            for (uint32_t address : {segment->startEA, segment->endEA - 1}) {
                for (bool wide : {false, true}) {
                    std::string text = ReadLiteralText(address, wide);
                    ASSERT_GE(text.size(), 2u) << entry.path();
                    EXPECT_EQ(text.back(), '"') << entry.path();
                }
            }
        }
        host::CloseDatabase();
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
