// Look-up by address and the removal of symbols that lie inside another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymbolTestSupport.h"
#include "standin/ui.h"

namespace {

std::string window;

struct AddressIndexTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};
    vSymTypeCompiland* compiland = registry.CreateCompiland(0);

    void SetUp() override {
        window.clear();
        host::SetOutputSink([](const char* text) { window += text; });
    }
    void TearDown() override {
        host::SetOutputSink(nullptr);
        delete compiland;
    }
};

TEST_F(AddressIndexTest, FindSymbolByAddress) {
    auto* f = registry.CreateFunction(compiland, "f", 0x1000, 0x20, nullptr, true, true);
    auto* g = registry.CreateFunction(compiland, "g", 0x1040, 0xFFFFFFFF, nullptr, true, true);
    auto* d = registry.CreateGlobalData(compiland, "d", 0, 0x2000, t.intType, true);
    auto* zero = registry.CreateGlobalData(compiland, "nowhere", 0, 0, t.intType, true);  // never indexed
    (void)zero;

    struct Case {
        uint32_t address;
        vSymType* result;
        vSymType* previous;
        vSymType* next;
    };
    const Case cases[] = {
        {0x0FFF, nullptr, nullptr, nullptr},  // below the first symbol
        {0x1000, f, nullptr, g},
        {0x101F, f, nullptr, g},              // inside f
        {0x1020, nullptr, f, g},              // the gap after f
        {0x1044, nullptr, g, d},              // g's length is unknown
        {0x2000, d, g, nullptr},
        {0x2003, d, g, nullptr},
        {0x2004, nullptr, nullptr, nullptr},  // at the end of the last symbol
    };
    for (const Case& c : cases) {
        vSymType* previous = nullptr;
        vSymType* next = nullptr;
        EXPECT_EQ(registry.FindSymbolByAddress(c.address, &previous, &next), c.result) << std::hex << c.address;
        EXPECT_EQ(previous, c.previous) << std::hex << c.address;
        EXPECT_EQ(next, c.next) << std::hex << c.address;
    }
}

TEST_F(AddressIndexTest, ExtentOfTheLastSymbol) {
    // A last symbol without size bounds the index at 4096 bytes (but covers
    // only its own address); in the import segment it is 4 bytes long.
    struct Image : vMsSymType {
        bool IsImportSlot(uint32_t address) const override { return address >= 0x5000 && address < 0x6000; }
    } image;
    auto* c = image.CreateCompiland(0);
    auto* untyped = image.CreateGlobalData(c, "untyped", 0, 0x3000, nullptr, true);
    vSymType* previous = nullptr;
    EXPECT_EQ(image.FindSymbolByAddress(0x3000), untyped);
    EXPECT_EQ(image.FindSymbolByAddress(0x3FFF, &previous), nullptr);
    EXPECT_EQ(previous, untyped);
    EXPECT_EQ(image.FindSymbolByAddress(0x4000, &previous), nullptr);
    EXPECT_EQ(previous, nullptr);
    auto* slot = image.CreateGlobalData(c, "__imp__exit", 0, 0x5000, nullptr, true);
    EXPECT_EQ(image.FindSymbolByAddress(0x5003), slot);
    EXPECT_EQ(image.FindSymbolByAddress(0x5004), nullptr);
    delete c;
}

TEST_F(AddressIndexTest, APublicGivesWayToASymbolAtItsAddress) {
    auto* f = registry.CreateFunction(compiland, "main", 0x1000, 0x10, nullptr, true, true);
    auto* pub = registry.CreatePublic(0, "_main", 0x1000, 0x10);
    registry.TakePublics();
    // Entered in the symbol-name table, the public follows the function in the
    // index (bucket 3875 after 983), so the look-up lands on it first.
    registry.MoveToCompiland(compiland, pub);
    EXPECT_EQ(registry.FindSymbolByAddress(0x1000), f);
    EXPECT_EQ(registry.FindSymbolByAddress(0x1008), f);
    registry.DeleteObject(pub);  // taken from the public list: no longer the registry's
}

TEST_F(AddressIndexTest, RemoveCrossSymbols) {
    auto* f = registry.CreateFunction(compiland, "f", 0x1000, 0x100, nullptr, true, true);
    registry.CreateLabel(compiland, "$inside", 0x1010);
    registry.CreateGlobalData(compiland, "table", 0, 0x1020, t.intType, true);
    auto* crossing = registry.CreateFunction(compiland, "g", 0x10F0, 0x20, nullptr, true, true);
    auto* after = registry.CreateGlobalData(compiland, "later", 0, 0x10F8, t.intType, true);
    std::vector<uint32_t> dropped;
    registry.onSymbolRemoved = [&](uint32_t address) { dropped.push_back(address); };

    EXPECT_TRUE(registry.RemoveCrossSymbols(f));
    EXPECT_EQ(dropped, (std::vector<uint32_t>{0x1010, 0x1020}));
    EXPECT_EQ(registry.FindSymbol("$inside"), nullptr);
    EXPECT_EQ(registry.FindSymbol("table"), nullptr);
    EXPECT_EQ(registry.FindSymbol("g"), crossing);
    EXPECT_EQ(registry.FindSymbol("later"), after);
    ASSERT_EQ(compiland->GetChildCount(), 3);
    EXPECT_EQ(window, "Warn:  SymType: Cross symbols: f g\n");
    EXPECT_EQ(registry.FindSymbolByAddress(0x1020), f);

    // Nothing left inside: nothing removed, the crossing symbol reported again.
    window.clear();
    EXPECT_FALSE(registry.RemoveCrossSymbols(f));
    EXPECT_EQ(window, "Warn:  SymType: Cross symbols: f g\n");

    // A datum whose type grew takes the symbols it now covers.
    auto* big = registry.CreateUDT("Big", 0x40, kUdtStruct, 0, true);
    auto* datum = registry.CreateGlobalData(compiland, "blob", 0, 0x3000, t.intType, false);
    registry.CreateGlobalData(compiland, "blob_tail", 0, 0x3010, t.intType, false);
    EXPECT_FALSE(registry.RemoveCrossSymbols(datum));
    datum->SetType(big);
    EXPECT_TRUE(registry.RemoveCrossSymbols(datum));
    EXPECT_EQ(registry.FindSymbol("blob_tail"), nullptr);
}

}  // namespace
