// The module list as the debug-information load builds it: address ranges
// per section (with the two parts of ".data"), the order by code, the
// placing of addresses, the alignment of data starts and the user-code range.
#include <gtest/gtest.h>

#include "output/ModuleList.h"
#include "symbols/vMsSymType.h"

namespace {

constexpr uint32_t kText = 0x401000, kData = 0x403000;

SectionTable Sections() {
    SectionTable sections;
    sections.records = {{kData, kData + 0x1000, ".data", kData + 0x800}, {kText, kText + 0x1000, ".text", 0}};
    return sections;
}

struct Fixture {
    SectionTable sections = Sections();
    ModuleList list{sections};
    vModule* Add(const std::string& name, uint32_t code, uint32_t codeSize) {
        vModule* module = list.Add(std::make_unique<vModule>(name, sections));
        if (codeSize) module->AddRange(1, code, codeSize);
        return module;
    }
};

TEST(Modules, RangesAndTheTwoPartsOfData) {
    Fixture f;
    vModule* m = f.Add("a.obj", kText + 0x100, 0x20);
    m->AddRange(0, kData + 0x10, 4);
    m->AddRange(0, kData + 0x900, 8);
    m->AddRange(1, kText + 0x80, 0x10, true);
    EXPECT_EQ(m->TextStart(), kText + 0x80);
    EXPECT_EQ(m->GetEnd(1, kText), kText + 0x120);
    EXPECT_EQ(m->GetStart(0, kData), kData + 0x10);         // initialised part
    EXPECT_EQ(m->GetStart(0, kData + 0x900), kData + 0x900);  // uninitialised part
    EXPECT_TRUE(m->RangesContain(kText + 0x11F));
    EXPECT_FALSE(m->RangesContain(kText + 0x90));
    EXPECT_EQ(m->ContributionLines(),
              "00403010 - 00403014 (i)\n00403900 - 00403908 (u)\n00401080 - 00401120 \n");
    // A size of -1 (a function made from a public) adds no extent.
    m->AddRange(1, kText + 0x400, 0xFFFFFFFFu);
    EXPECT_EQ(m->GetEnd(1, kText), kText + 0x400);
}

TEST(Modules, OrderPlacementAndAlignment) {
    Fixture f;
    vModule* noCode = f.Add("data_only.obj", 0, 0);
    noCode->AddRange(0, kData + 0x40, 4);
    vModule* second = f.Add("c:\\src\\b.obj", kText + 0x200, 0x100);
    vModule* first = f.Add("c:\\src\\a.obj", kText, 0x200);
    vModule* library = f.Add("f:\\crt\\lib.obj", kText + 0x300, 0x100);
    first->AddRange(0, kData, 0x30);
    second->AddRange(0, kData + 0x10, 4);
    second->AddRange(0, kData + 0x30, 8);
    f.list.Sort();
    ASSERT_EQ(f.list.At(0), first);
    EXPECT_EQ(f.list.At(1), second);
    EXPECT_EQ(f.list.At(2), library);
    EXPECT_EQ(f.list.At(3), noCode);

    // Code goes to the module before the first one starting after it.
    EXPECT_EQ(f.list.FindModuleForAddress(kText + 0x250), second);
    EXPECT_EQ(f.list.FindModuleForAddress(kText + 0x10), first);
    EXPECT_EQ(f.list.FindModuleForAddress(kText + 0xF00), noCode);  // after every start: the last
    EXPECT_EQ(f.list.FindModuleContaining(kText + 0x350), library);
    EXPECT_EQ(f.list.FindModuleContaining(kText + 0x450), nullptr);

    // b's data started inside a's; its start moves to its first range after a's end.
    f.list.AlignDataStarts();
    EXPECT_EQ(second->GetStart(0, kData), kData + 0x30);

    // The user code ends before the first module from another folder.
    EXPECT_EQ(f.list.UserCodeStart(), kText);
    EXPECT_EQ(f.list.UserCodeEnd(), kText + 0x2FF);
    EXPECT_TRUE(f.list.IsInUserCode(kText + 0x2FF));
    EXPECT_FALSE(f.list.IsInUserCode(kText + 0x300));
}

TEST(Modules, CompilandChildrenGiveTheRanges) {
    vMsSymType registry;
    gSymTypes = &registry;
    SectionTable sections = Sections();
    {
        vModule module("m.obj", sections);
        vSymTypeCompiland* compiland = module.GetCompiland(true);
        ASSERT_TRUE(compiland);
        vSymTypeFunction* function = registry.CreateFunction(compiland, "f", kText + 0x40, 0x10, nullptr, true, true);
        registry.CreateFunction(compiland, "outside", 0x10, 4, nullptr, true, true);
        EXPECT_TRUE(module.BuildContributions());
        EXPECT_FALSE(module.BuildContributions());  // once
        EXPECT_EQ(module.GetStart(1, kText), kText + 0x40);
        EXPECT_EQ(module.GetEnd(1, kText), kText + 0x50);
        EXPECT_EQ(function->parent, compiland);
        // Deleting the module leaves its symbols with the registry, without parent.
        (void)function;
    }
    EXPECT_EQ(static_cast<vSymTypeFunction*>(registry.FindSymbol("f"))->parent, nullptr);
    vModule empty("e.obj", sections);
    empty.GetCompiland(true);
    EXPECT_FALSE(empty.BuildContributions());
    gSymTypes = nullptr;
}

}  // namespace
