// CodeView data kept inside the image (NB09, NB11): images whose CodeView
// entry holds data from a small writer load their modules, types, symbols
// and lines with the directory dump; damaged directories fail cleanly; the
// dump of a real image's RSDS reference carries what the LLVM dumper shows.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <regex>
#include <tuple>

#include "debuginfo/CvSubsectionDirectory.h"
#include "debuginfo/vCVInfo.h"
#include "support/text.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeFunction.h"
#include "tests/debuginfo/CvInfoTestSupport.h"
#include "tests/debuginfo/OldCodeViewWriter.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;
using W = OldCodeViewWriter;

const std::string kSimple = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/SimplePDB.exe";

// A module's symbols: its object name and one procedure in segment 1.
Bytes ModuleSymbols(const std::string& object, const std::string& procedure, uint32_t offset, uint32_t length) {
    return W::AlignSym(Concat({
        Record(0x0009, Body().U32(0).LpName(object)),
        Record(0x0205, Body().U32(0).U32(0).U32(0).U32(length).U32(0).U32(length - 1).U32(offset).U16(1).U16(0x74)
                           .U8(0).LpName(procedure)),
        Record(0x0006, Body()),
    }));
}

// Two modules (the second with its line block before its symbols), global
// types, global, public and static symbols, a lone line block and two
// subsections that are not read.
W Fixture(const std::string& signature) {
    TypeStream types;
    types.Add(0x1002, Body().U32(0x74).U32(0x0A));  // int*
    W writer(signature);
    writer.Add(cvdir::kModule, 1, W::Module({{1, 0x0, 0x100}}, "c:\\work\\main.obj"))
        .Add(cvdir::kModule, 2, W::Module({{1, 0x100, 0x80}}, "c:\\work\\util.obj"))
        .Add(cvdir::kAlignSym, 1, ModuleSymbols("c:\\work\\main.obj", "main", 0x10, 0x20))
        .Add(cvdir::kSrcModule, 1, W::SrcModule("c:\\work\\main.c", 1, 0x10, 0x2F, {{0x10, 5}, {0x18, 6}, {0x20, 7}}))
        .Add(cvdir::kSrcModule, 2, W::SrcModule("c:\\work\\util.c", 1, 0x100, 0x10F, {{0x100, 3}, {0x108, 4}}))
        .Add(cvdir::kAlignSym, 2, ModuleSymbols("c:\\work\\util.obj", "helper", 0x100, 0x10))
        .Add(cvdir::kSrcModule, 3, W::SrcModule("c:\\work\\lone.c", 1, 0x200, 0x20F, {{0x200, 1}}))
        .Add(cvdir::kGlobalTypes, 0, W::GlobalTypes(types))
        .Add(cvdir::kGlobalSym, 0, W::GlobalSymbols(Record(0x0202, Body().U32(0x40).U16(1).U16(0x1000).LpName("gPointer"))))
        .Add(cvdir::kGlobalPub, 0, W::GlobalSymbols(Concat({
            Record(0x0203, Body().U32(0x300).U16(1).U16(0).LpName("_Far")),
            Record(0x0203, Body().U32(0x120).U16(1).U16(0).LpName("?Other@@YAXXZ")),
        })))
        .Add(cvdir::kStaticSym, 0, W::GlobalSymbols(Record(0x0201, Body().U32(0x48).U16(1).U16(0x74).LpName("sCount"))))
        .Add(cvdir::kLibraries, 0, Body().LpName("LIBC").bytes)
        .Add(cvdir::kSegMap, 0, Body().U16(0).U16(0).bytes);
    return writer;
}

std::string ModuleOf(const vCVInfo& info, const std::string& symbol) {
    for (int i = 0; i < info.Modules().Count(); ++i)
        if (vSymTypeCompiland* compiland = info.Modules().At(i)->GetCompiland(false))
            for (vSymType* child : compiland->children)
                if (child->GetName() == symbol) return info.Modules().At(i)->name;
    return "";
}

// The dump lines the directory of `blob` gives when the blob lies at `base`
// in the file.
std::string ExpectedDump(const Bytes& blob, uint32_t base, const std::string& signature) {
    ByteView data = ViewOf(blob);
    uint32_t directory = data.U32(4);
    std::string dump = text::Format("%08X: OMFSignature - %s\n", base, signature.c_str());
    dump += text::Format("%08X: OMFDirHeader - Number of directories: %u\n", base + directory, data.U32(directory + 4));
    const char* names[] = {"\tName: c:\\work\\main.obj\n", "\tName: c:\\work\\util.obj\n"};
    for (uint32_t i = 0; i < data.U32(directory + 4); ++i) {
        uint32_t at = directory + 16 + 12 * i;
        uint32_t start = base + data.U32(at + 4);
        dump += text::Format("%08X: OMFDirEntry - %s,\t%u\t(%08X - %08X)\n", base + at,
                             SubsectionTypeName(data.U16(at)), data.U16(at + 2), start, start + data.U32(at + 8));
        if (i < 2) dump += names[i];
    }
    return dump;
}

class OldCodeView : public ::testing::TestWithParam<const char*> {};

TEST_P(OldCodeView, ImageLoadsModulesTypesSymbolsLinesAndTheDump) {
    const std::string signature = GetParam();
    Bytes blob = Fixture(signature).Build();
    Bytes image = WithCodeViewData(kSimple, blob);
    ASSERT_FALSE(image.empty());
    std::string source = MakeTempFolder();
    WriteFileBytes(source + "/Old.exe", image);
    std::string root = MakeTempFolder() + "/";

    MessageCapture messages;
    auto loaded = LoadImageCopy(source + "/Old.exe", "", "", root);
    fs::remove_all(source);
    vCVInfo& info = *loaded->info;
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(messages.Lines(), (std::vector<std::string>{"CodeView: Unhandled sstSrcModule",
                                                          "CodeView: Unhandled sstLibraries",
                                                          "CodeView: Unhandled sstSegMap"}));

    // The modules, in the order of their code, own their compilands.
    ASSERT_EQ(info.Modules().Count(), 2);
    EXPECT_EQ(info.Modules().At(0)->name, "c:\\work\\main.obj");
    EXPECT_EQ(info.Modules().At(1)->name, "c:\\work\\util.obj");
    uint32_t text = info.SegmentOffsetToAddress(1, 0);
    EXPECT_EQ(info.Modules().At(1)->TextStart(), text + 0x100);
    EXPECT_EQ(info.FindModuleContaining(text + 0x17F), info.Modules().At(1));
    EXPECT_EQ(info.FindModuleContaining(text + 0x180), nullptr);
    EXPECT_EQ(ModuleOf(info, "main"), "c:\\work\\main.obj");
    EXPECT_EQ(ModuleOf(info, "helper"), "c:\\work\\util.obj");
    EXPECT_EQ(ModuleOf(info, "?Other@@YAXXZ"), "c:\\work\\util.obj");  // a public inside a module
    EXPECT_EQ(ModuleOf(info, "_Far"), "c:\\work\\util.obj");           // one outside all: the last module
    EXPECT_EQ(ModuleOf(info, "gPointer"), "c:\\work\\main.obj");
    EXPECT_EQ(ModuleOf(info, "sCount"), "c:\\work\\main.obj");

    // The global's type comes from the global types.
    vSymTypeHashTable* pointer = info.FindSymbol("gPointer");
    ASSERT_TRUE(pointer && pointer->GetType());
    EXPECT_EQ(pointer->GetType()->tag, kTagPointerType);

    // Line blocks before and after their module's symbols are both attached.
    for (auto [name, file, address] : {std::tuple{"main", "c:\\work\\main.c", text + 0x10},
                                       std::tuple{"helper", "c:\\work\\util.c", text + 0x100}}) {
        SCOPED_TRACE(name);
        auto* function = static_cast<vSymTypeFunction*>(info.FindSymbol(name));
        ASSERT_TRUE(function);
        EXPECT_EQ(function->address, address);
        ASSERT_FALSE(function->lines.Empty());
        EXPECT_EQ(function->lines[0].flags & kLineFile, uint32_t(kLineFile));
        EXPECT_EQ(function->lines[0].address, uint32_t(info.AddModuleName(file)));
    }

    // The dump lies in the output root, not beside the image.
    EXPECT_EQ(info.DumpFilePath(), root + "Old.map");
    EXPECT_FALSE(fs::exists(loaded->folder + "/Old.map"));
    uint32_t base = static_cast<uint32_t>(image.size() - blob.size());
    EXPECT_EQ(ReadText(root + "Old.map"), ExpectedDump(blob, base, signature));
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Signatures, OldCodeView, ::testing::Values("NB09", "NB11"));

// A module record of another style: a warning and an empty module, whose
// symbols still find it.
TEST(OldCodeViewData, ModuleOfAnotherStyleIsEmpty) {
    vCVInfo info;
    SectionTable sections;
    sections.records = {{0x401000, 0x402000, ".text", 0}};
    info.SetSections(sections);
    W writer("NB11");
    writer.Add(cvdir::kModule, 1, W::Module({{1, 0, 0x100}}, "c:\\work\\odd.obj", 0x3231));
    Bytes blob = writer.Build();
    MessageCapture messages;
    info.LoadOldCodeView(ViewOf(blob));
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"CodeView: Unhandled module style 12"});
    ASSERT_EQ(info.Modules().Count(), 1);
    EXPECT_EQ(info.Modules().At(0)->name, "");
    EXPECT_EQ(info.Modules().At(0)->TextStart(), 0xFFFFFFFFu);
}

// Damaged directories and subsections: each gives its warning, the rest of
// the walk goes on, and nothing is read beyond the data.
TEST(OldCodeViewData, TruncationsFailCleanly) {
    SectionTable sections;
    sections.records = {{0x401000, 0x402000, ".text", 0}};
    const Bytes sound = Fixture("NB11").Build();
    const uint32_t directory = ViewOf(sound).U32(4);
    auto entry = [&](int index, int field) { return directory + 16 + 12 * index + field; };
    auto put = [](Bytes& bytes, uint64_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    uint32_t firstModule = ViewOf(sound).U32(entry(0, 4));
    uint32_t globalSyms = ViewOf(sound).U32(entry(8, 4));
    uint32_t globalTypes = ViewOf(sound).U32(entry(7, 4));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* warning;  // a warning that starts so
        int modules;
    };
    const Case cases[] = {
        {"signature only", [](Bytes& b) { b.resize(4); }, "CodeView: CodeView data too short", 0},
        {"directory beyond the data", [&](Bytes& b) { put(b, 4, uint32_t(b.size()) - 8); },
         "CodeView: Subsection directory at", 0},
        {"directory offset wraps", [&](Bytes& b) { put(b, 4, 0xFFFFFFF8u); }, "CodeView: Subsection directory at", 0},
        {"small entry size", [&](Bytes& b) { b[directory + 2] = 8; }, "CodeView: Subsection directory with", 0},
        {"entry count beyond the data", [&](Bytes& b) { put(b, directory + 4, 0x40000000u); },
         "CodeView: Subsection directory of 1073741824 entries holds only 13", 2},
        {"directory cut in an entry", [&](Bytes& b) { b.resize(entry(1, 6)); },
         "CodeView: Subsection directory of 13 entries holds only 1", 1},
        {"subsection beyond the data", [&](Bytes& b) { put(b, entry(0, 8), 0xFFFFFFF0u); },
         "CodeView: Subsection 0 (0xFFFFFFF0 bytes at", 2},  // the object name still makes main's module
        {"module segments beyond their subsection", [&](Bytes& b) { b[firstModule + 4] = 0xFF; },
         "CodeView: sstModule runs beyond", 2},
        {"module name beyond its subsection", [&](Bytes& b) { b[firstModule + 20] = 0xFF; },
         "CodeView: sstModule runs beyond", 2},
        {"type count beyond the global types", [&](Bytes& b) { put(b, globalTypes + 4, 0x3FFFFFFFu); },
         "CodeView: sstGlobalTypes of 1073741823 types", 2},
        {"symbol bytes beyond the global symbols", [&](Bytes& b) { put(b, globalSyms + 4, 0xFFFFFFFFu); },
         "CodeView: sstGlobalSym of 0xFFFFFFFF symbol bytes", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes blob = sound;
        c.damage(blob);
        vCVInfo info;
        info.SetSections(sections);
        MessageCapture messages;
        info.LoadOldCodeView(ViewOf(blob));
        bool found = false;
        for (const std::string& line : messages.Lines()) found |= line.rfind(c.warning, 0) == 0;
        EXPECT_TRUE(found) << ::testing::PrintToString(messages.Lines());
        EXPECT_EQ(info.Modules().Count(), c.modules);
    }
}

// The dump of a real image's RSDS reference: the GUID and age the LLVM
// dumper shows for its database, in the output root.
TEST(OldCodeViewDump, RsdsLinesOfSimplePdb) {
    std::string summary = RunPdbUtil("dump -summary " + std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/SimplePDB.pdb");
    std::smatch guid, age;
    ASSERT_TRUE(std::regex_search(summary, guid, std::regex("GUID: (\\{[0-9A-F-]+\\})"))) << summary;
    ASSERT_TRUE(std::regex_search(summary, age, std::regex("Age: ([0-9]+)"))) << summary;
    std::string root = MakeTempFolder() + "/";
    MessageCapture messages;
    auto loaded = LoadImageCopy(kSimple, std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/SimplePDB.pdb", "", root);
    std::string dump = ReadText(root + "SimplePDB.map");
    fs::remove_all(root);
    std::string lower = guid[1];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(dump, text::Format("00000F58: OMFSignature - RSDS\n\tguid=%s unk=%08x name=", lower.c_str(),
                                 static_cast<unsigned>(std::stoul(age[1]))) +
                        std::string("E:\\msvc\\SimplePDB\\Release\\SimplePDB.pdb\n"))
        << dump;
}


// Every damaged file of the corpus loads (or is refused) without a fault;
// the dumps go into the output root.
TEST(OldCodeViewDump, DamagedImagesLoadWithoutFault) {
    MessageCapture messages;
    std::string root = MakeTempFolder() + "/";
    int images = 0;
    for (const auto& entry : fs::directory_iterator(std::string(QUARNIX_TEST_DATA) + "/corpus/malformed")) {
        if (entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto loaded = LoadImageCopy(entry.path().string(), "", "", root);
        images += loaded->info->Sections().Count() > 0;
    }
    EXPECT_GT(images, 0);
    fs::remove_all(root);
}


// Module names from sstModule records become file names only through the
// safe short name: no folder part, no way out of the output root.
TEST(OldCodeViewData, HostileModuleNamesStayInTheOutputRoot) {
    vCVInfo info;
    SectionTable sections;
    sections.records = {{0x401000, 0x402000, ".text", 0}};
    info.SetSections(sections);
    W writer("NB11");
    writer.Add(cvdir::kModule, 1, W::Module({{1, 0, 0x10}}, "..\\..\\up.obj"))
        .Add(cvdir::kModule, 2, W::Module({{1, 0x10, 0x10}}, "../../../tmp/out"))
        .Add(cvdir::kModule, 3, W::Module({{1, 0x20, 0x10}}, ".."));
    Bytes blob = writer.Build();
    info.LoadOldCodeView(ViewOf(blob));
    ASSERT_EQ(info.Modules().Count(), 3);
    std::string root = MakeTempFolder() + "/";
    gModuleRoot = root;
    for (int i = 0; i < info.Modules().Count(); ++i) {
        vModule* module = info.Modules().At(i);
        SCOPED_TRACE(module->name);
        module->OpenLog("wt");
        EXPECT_TRUE(module->LogFile());
        module->CloseLog();
        EXPECT_EQ(module->shortName.find_first_of("/\\:"), std::string::npos) << module->shortName;
        EXPECT_NE(module->shortName, "..");
        EXPECT_TRUE(fs::exists(root + module->shortName + ".log")) << module->shortName;
    }
    gModuleRoot.clear();
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u);
    fs::remove_all(root);
}

}  // namespace
