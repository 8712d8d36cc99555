// The module list as the debug-information load builds it: address ranges
// per section (with the two parts of ".data"), the order by code, the
// placing of addresses, the alignment of data starts and the user-code range.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "output/ModuleList.h"
#include "support/FileBase.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"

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

// A folder of its own for the module files (tests run in parallel processes).
struct RootFolder {
    RootFolder() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "quarnix_modules_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        gModuleRoot = path.string() + "/";
    }
    ~RootFolder() {
        gModuleRoot.clear();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// Compiland names come from the debug information: the short names made from
// them name files inside the output root only, and stay apart when two
// compilands share a file name.
TEST(Modules, ShortNamesAreSafeAndUnique) {
    vMsSymType registry;
    gSymTypes = &registry;
    RootFolder root;
    ASSERT_FALSE(root.path.empty());
    ClearUsedFileBases();
    struct Case {
        const char* compiland;
        const char* shortName;
        uint32_t kind;
    };
    const Case cases[] = {
        {"C:\\build\\foo.obj", "foo", 1},
        {"..\\..\\x.obj", "x", 1},
        {"/etc/x.obj", "x_0", 1},
        {"a:b.obj", "a_b", 1},
        {"d:\\one\\util.obj", "util", 1},
        {"d:\\two\\util.obj", "util_0", 1},
        {"lib\\helper.dll", "helper", 2},
        {"..", "_", 0},
        {"tab\tname.tmp", "tab_name", 0},
        // The names of the run's own logs stay theirs.
        {"x\\AllModules.obj", "AllModules_0", 1},
        {"Quarnix.obj", "Quarnix_0", 1},
    };
    SectionTable sections = Sections();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compiland);
        vModule module(c.compiland, sections);
        module.SetCompiland(registry.CreateCompiland(uint32_t(registry.AddModuleName(c.compiland, ""))));
        module.OpenLog("wt");
        ASSERT_TRUE(module.LogFile());
        module.WriteSectionBanner("segments");
        module.CloseLog();
        EXPECT_EQ(module.shortName, c.shortName);
        EXPECT_EQ(module.kind, c.kind);
        EXPECT_EQ(module.GetLogName(), gModuleRoot + c.shortName + ".log");
        EXPECT_TRUE(std::filesystem::exists(root.path / (std::string(c.shortName) + ".log")));
    }
    // Nothing was written outside the root.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(cases));
    ClearUsedFileBases();
    gSymTypes = nullptr;
}

// The uninitialised data of a module that reaches into the next module's
// moves there, with its ranges; functions and earlier data stay.
TEST(Modules, AlignDataRangesMovesOverlappingData) {
    vMsSymType registry;
    gSymTypes = &registry;
    {
        Fixture f;
        vSymType* block = registry.CreateArray(0x100, registry.CreateBasic(2, "char", 1), nullptr, 0x100, true, true);
        vSymType* word = registry.CreateBasic(7, "int", 4);
        vModule* m = f.Add("m.obj", kText, 0x100);
        vModule* n = f.Add("n.obj", kText + 0x100, 0x100);
        vSymTypeCompiland* mc = m->GetCompiland(true);
        vSymTypeCompiland* nc = n->GetCompiland(true);
        registry.CreateFunction(mc, "f", kText, 0x100, nullptr, true, true);
        vSymTypeData* early = registry.CreateGlobalData(mc, "early", 0, kData + 0x900, block, true);
        vSymTypeData* late = registry.CreateGlobalData(mc, "late", 0, kData + 0xA00, word, true);
        registry.CreateGlobalData(nc, "own", 0, kData + 0x980, word, true);
        m->BuildContributions();
        n->BuildContributions();
        ASSERT_EQ(m->GetEnd(0, kData + 0x900), kData + 0xA04);
        ASSERT_EQ(n->GetStart(0, kData + 0x900), kData + 0x980);

        f.list.AlignDataRanges();
        EXPECT_EQ(late->parent, nc);
        EXPECT_EQ(early->parent, mc);
        EXPECT_EQ(mc->children.Count(), 2);  // the function and "early"
        EXPECT_EQ(nc->children.Count(), 2);
        EXPECT_EQ(m->GetEnd(0, kData + 0x900), kData + 0xA00);
        EXPECT_TRUE(n->RangesContain(kData + 0xA00));
        EXPECT_FALSE(m->RangesContain(kData + 0xA00));

        // Direction 1 moves what lies at or before the address.
        n->MoveData(kData + 0x980, m, 1);
        EXPECT_EQ(nc->children.Count(), 1);
        EXPECT_TRUE(m->RangesContain(kData + 0x980));
    }
    gSymTypes = nullptr;
}

}  // namespace
