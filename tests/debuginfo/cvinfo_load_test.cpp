// The load of the debug-information root on real images and their
// variants: an NB10 reference to a "program database 2.00" container, a
// database folder moved away from the image, an image without debug
// directory, a missing database, and the small queries of the root.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "standin/database.h"
#include "standin/host_info.h"
#include "standin/pe_image.h"
#include "tests/debuginfo/CvInfoTestSupport.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Ends with a slash so file names can be appended directly.
const std::string kMsvc = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/";

using FunctionSet = std::set<std::tuple<std::string, uint32_t, uint32_t>>;

// Collects name, address and size of each function child of every compiland; as a set, the result
// compares equal whatever the module order, and duplicates collapse.
FunctionSet FunctionsOf(const vCVInfo& info) {
    FunctionSet functions;
    for (int i = 0; i < info.Modules().Count(); ++i)
        if (vSymTypeCompiland* compiland = info.Modules().At(i)->GetCompiland(false))
            for (vSymType* child : compiland->children)
                if (child->tag == kTagFunction)
                    functions.emplace(child->GetName(), child->GetAddress(), child->GetSize());
    return functions;
}

// The image with its CodeView entry rewritten as an NB10 reference.
Bytes WithNb10Reference(const std::string& imagePath, uint32_t signature, uint32_t age) {
    // The raw bytes are edited, while the parsed image only locates the CodeView entries.
    Bytes bytes = ReadFileBytes(imagePath);
    std::string error;
    auto image = host::PeImage::Load(imagePath, &error);
    // Each CodeView entry is overwritten in place at its raw file offset.
    for (const host::PeDebugEntry& entry : image->debugEntries()) {
        if (entry.type != host::kPeDebugCodeView) continue;
        Bytes record;
        PutText(record, "NB10");
        // Drops the final byte PutText appended, so the fields that follow sit right after the
        // signature.
        record.pop_back();
        // Three 32-bit fields: the offset, shown as filepos in the dump, then the signature, then
        // the age, shown as unk.
        PutU32(record, 0);
        PutU32(record, signature);
        PutU32(record, age);
        PutText(record, "d:\\build\\SimplePDB.pdb");
        // The new record must fit inside the entry's existing data, because it overwrites that
        // data in place.
        EXPECT_LE(record.size(), entry.sizeOfData);
        std::copy(record.begin(), record.end(), bytes.begin() + entry.pointerToRawData);
    }
    return bytes;
}

TEST(CvInfoLoad, Nb10ReferenceToA200Container) {
    MessageCapture messages;
    // The expected functions come from the original image and its own database.
    FunctionSet expected = FunctionsOf(*LoadImageCopy(kMsvc + "SimplePDB.exe", kMsvc + "SimplePDB.pdb")->info);
    ASSERT_FALSE(expected.empty());

    std::string folder = MakeTempFolder();
    Bytes converted = ConvertTo200(ReadFileBytes(kMsvc + "SimplePDB.pdb"));
    WriteFileBytes(folder + "/SimplePDB.pdb", converted);
    ByteView info = ViewOf(converted);
    // Confirms the conversion produced a 2.00 container.
    ASSERT_TRUE(info.StartsWith(kPdbMagic200));
    WriteFileBytes(folder + "/SimplePDB.exe", WithNb10Reference(kMsvc + "SimplePDB.exe", 0x1234, 1));
    messages.Clear();
    std::string root = MakeTempFolder() + "/";
    auto loaded = LoadImageCopy(folder + "/SimplePDB.exe", folder + "/SimplePDB.pdb", "", root);
    // The source folder is deleted once loaded; the checks below use only the loaded root and the
    // output root.
    fs::remove_all(folder);
    ASSERT_TRUE(loaded->info->IsLoaded());
    EXPECT_EQ(FunctionsOf(*loaded->info), expected);
    std::string dump = ReadText(root + "SimplePDB.map");
    fs::remove_all(root);
    // The dump shows the NB10 fields: filepos from the zero offset, unk from age 1, and the stored
    // path.
    EXPECT_EQ(dump, "00000F58: OMFSignature - NB10\n\tfilepos=00000000 unk=00000001 name=d:\\build\\SimplePDB.pdb\n");
}

TEST(CvInfoLoad, RsdsReferenceAndItsDump) {
    MessageCapture messages;
    // The dump goes into the output root, nothing beside the image.
    std::string root = MakeTempFolder() + "/";
    auto loaded = LoadImageCopy(kMsvc + "SimplePDB.exe", kMsvc + "SimplePDB.pdb", "", root);
    const vCVInfo& info = *loaded->info;
    EXPECT_TRUE(info.IsLoaded());
    std::string dump = ReadText(root + "SimplePDB.map");
    fs::remove_all(root);
    // The RSDS line starts with the GUID in braces, and unk carries the database age.
    EXPECT_EQ(dump.rfind("00000F58: OMFSignature - RSDS\n\tguid={", 0), 0u);
    EXPECT_NE(dump.find("} unk=00000003 name="), std::string::npos);
    EXPECT_EQ(info.DumpFilePath(), root + "SimplePDB.map");
    EXPECT_FALSE(fs::exists(loaded->folder + "/SimplePDB.map"));
    EXPECT_TRUE(info.IsExecutableFile());

    // Queries on the sections: the end of a section is inside it.
    int text = info.GetTextSectionIndex();
    ASSERT_GE(text, 0);
    const SectionRecord& record = info.Sections().records[static_cast<size_t>(text)];
    EXPECT_EQ(info.GetSectionIndex(record.end), text);
    EXPECT_TRUE(info.IsInSection(record.start, ".text"));
    EXPECT_EQ(info.SegmentOffsetToAddress(0, 5), 0u);
    EXPECT_EQ(info.SegmentOffsetToAddress(uint32_t(info.Sections().Count()) + 1, 5), 0u);
    EXPECT_EQ(info.SegmentOffsetToAddress(uint32_t(text) + 1, 5), record.start + 5);
    int data = info.Sections().IndexByName(".data");
    ASSERT_GE(data, 0);
    const SectionRecord& dataRecord = info.Sections().records[static_cast<size_t>(data)];
    // Initialised data runs from the start up to initialisedEnd, which itself lies outside.
    EXPECT_GT(dataRecord.initialisedEnd, dataRecord.start);
    EXPECT_TRUE(info.IsInitialisedData(dataRecord.start));
    EXPECT_FALSE(info.IsInitialisedData(dataRecord.initialisedEnd));
    EXPECT_EQ(info.SectionKey(dataRecord.start), -1);
    EXPECT_TRUE(info.IsInUserCode(info.Modules().UserCodeStart()));

    // Without an output root the dump lies beside the image.
    loaded.reset();
    // An empty database path loads the image alone.
    auto beside = LoadImageCopy(kMsvc + "SimplePDB.exe", "");
    EXPECT_EQ(beside->info->DumpFilePath(), beside->folder + "/SimplePDB.map");
}

// Children of every compiland in (section key, address) order.
bool ChildrenInOrder(const vCVInfo& info, const vSymTypeCompiland* compiland) {
    // Compares each pair of adjacent children; equal keys with equal addresses count as ordered.
    for (int i = 1; i < compiland->GetChildCount(); ++i) {
        const vSymType* a = compiland->GetChild(i - 1);
        const vSymType* b = compiland->GetChild(i);
        int keyA = info.SectionKey(a->GetAddress()), keyB = info.SectionKey(b->GetAddress());
        if (keyA > keyB || (keyA == keyB && a->GetAddress() > b->GetAddress())) return false;
    }
    return true;
}

TEST(CvInfoLoad, StandardTypesAndCompilandsThatStaySorted) {
    MessageCapture messages;
    // Every load registers the default types of the widths, with or without a database.
    for (const auto& [image, pdb] : {std::pair<std::string, std::string>{"SimplePDB.exe", "SimplePDB.pdb"},
                                     {"ooex_vs2008_release.exe", ""}}) {
        // An empty string means no database.
        auto loaded = LoadImageCopy(kMsvc + image, pdb.empty() ? "" : kMsvc + pdb);
        for (const char* name : {"char", "word", "int", "float", "double", "signed char", "long double"})
            EXPECT_NE(loaded->info->FindType(0, name), nullptr) << image << " " << name;
    }

    // Symbols added after the load take their place among a compiland's children.
    auto loaded = LoadImageCopy(kMsvc + "SimplePDB.exe", kMsvc + "SimplePDB.pdb");
    vCVInfo& info = *loaded->info;
    vSymTypeCompiland* target = nullptr;
    vSymType* first = nullptr;
    for (int i = 0; i < info.Modules().Count() && !target; ++i) {
        vSymTypeCompiland* compiland = info.Modules().At(i)->GetCompiland(false);
        if (!compiland || compiland->GetChildCount() < 3) continue;
        // The order is checked before any addition, so the later check tests the insertion itself.
        ASSERT_TRUE(ChildrenInOrder(info, compiland));
        for (vSymType* child : compiland->children)
            if (child->tag == kTagFunction && info.CompilandForAddress(child->GetAddress()) == compiland) {
                target = compiland;
                first = child;
                break;
            }
    }
    ASSERT_NE(target, nullptr);
    int before = target->GetChildCount();
    // A one-byte function placed right after the chosen one.
    info.CreateFunction(info.CompilandForAddress(first->GetAddress() + 1), "added",
                                                  first->GetAddress() + 1, 1, nullptr, false, false);
    // Data placed at exactly the chosen function's address.
    vSymTypeData* datum = info.CreateGlobalData(info.CompilandForAddress(first->GetAddress()), "datum", 0,
                                                first->GetAddress(), nullptr, false);
    ASSERT_EQ(target->GetChildCount(), before + 2);
    EXPECT_TRUE(ChildrenInOrder(info, target));
    // Among equal addresses, the new datum goes after the existing child.
    EXPECT_EQ(target->children[target->children.Find(first) + 1], datum);  // after the child of equal address
}

TEST(CvInfoLoad, DatabaseMovedAwayUsesTheStoredPath) {
    std::string folder = MakeTempFolder();
    fs::copy_file(kMsvc + "SimplePDB.exe", folder + "/SimplePDB.exe");
    fs::copy_file(kMsvc + "SimplePDB.pdb", folder + "/SimplePDB.pdb");
    std::string elsewhere = MakeTempFolder();
    // Load reads the image path and the output folder from this database state; the output folder
    // lies apart from the image's folder.
    host::SetDatabase(folder + "/SimplePDB.exe", elsewhere + "/out");
    vCVInfo info;
    info.Load();
    EXPECT_TRUE(info.IsLoaded());
    // The analysed path is the image's own folder, not the output folder.
    EXPECT_EQ(info.AnalysedFilePath(), folder + "/SimplePDB.exe");
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
}

TEST(CvInfoLoad, FailuresLeaveTheRootNotLoaded) {
    MessageCapture messages;
    // No analysed file at all.
    host::SetDatabase("/nonexistent/folder/none.exe", "");
    {
        vCVInfo info;
        info.Load();
        EXPECT_FALSE(info.IsLoaded());
        EXPECT_TRUE(messages.Contains("vInfo: Unable to open analyzed file: /nonexistent/folder/none.exe"));
    }
    // Not an image.
    std::string folder = MakeTempFolder();
    // A hundred 'x' bytes, which cannot parse as an image.
    WriteFileBytes(folder + "/text.exe", Bytes(100, 'x'));
    messages.Clear();
    host::SetDatabase(folder + "/text.exe", "");
    {
        vCVInfo info;
        info.Load();
        EXPECT_FALSE(info.IsLoaded());
        EXPECT_TRUE(messages.Contains("vInfo: Is not executable file: " + folder + "/text.exe"));
        // A root that failed to load reports linker version -1.
        EXPECT_EQ(info.GetLinkerVersion(), -1);
    }
    // An image whose debug directory was removed.
    Bytes image = ReadFileBytes(kMsvc + "SimplePDB.exe");
    std::string error;
    auto parsed = host::PeImage::Load(kMsvc + "SimplePDB.exe", &error);
    // Offset of data directory entry 6 in a PE32 header: 24 bytes of signature and file header,
    // then 96 bytes of optional header fields, then 8 bytes for each earlier entry.
    size_t debugDirectory = parsed->ntHeaderOffset() + 24 + 96 + 6 * 8;
    // Zeroing the entry's address and size leaves the image with no debug directory.
    std::fill(image.begin() + debugDirectory, image.begin() + debugDirectory + 8, 0);
    WriteFileBytes(folder + "/nodebug.exe", image);
    messages.Clear();
    auto loaded = LoadImageCopy(folder + "/nodebug.exe", "");
    EXPECT_FALSE(loaded->info->IsLoaded());
    EXPECT_TRUE(messages.Contains("The analyzed program has no debugging information."));
    fs::remove_all(folder);
}

TEST(CvInfoLoad, MissingDatabaseIsAWarning) {
    MessageCapture messages;
    auto loaded = LoadImageCopy(kMsvc + "ooex_vs2008_release.exe", "");
    EXPECT_TRUE(loaded->info->IsLoaded());
    bool warned = false;
    for (const std::string& line : messages.Lines()) warned |= line.rfind("PDB: Unable to open .PDB file: ", 0) == 0;
    EXPECT_TRUE(warned);
    // Without a database no modules are made, yet the load still succeeds.
    EXPECT_EQ(loaded->info->Modules().Count(), 0);
    std::string logs = loaded->folder + "/ErrorLogs";
    fs::create_directories(logs);
    ASSERT_TRUE(loaded->info->WriteAllModulesLog(logs));
    std::string text = ReadText(logs + "/AllModules.log");
    // The log starts with the linker version line, 9.0 for this image, followed by the segments
    // heading.
    EXPECT_EQ(text.rfind("Linker version - VisualStudio 9.0\n\n=== IDA segments ===\n\n", 0), 0u);
    EXPECT_NE(text.find("\n=== MODULES ===\n\n"), std::string::npos);
}

TEST(CvInfoLoad, FormatGuid) {
    // A null pointer prints as (null).
    EXPECT_EQ(vCVInfo::FormatGuid(nullptr), "(null)");
    // For this pointer the text is built from its value, 0x1234.
    EXPECT_EQ(vCVInfo::FormatGuid(reinterpret_cast<const void*>(uintptr_t(0x1234))), "<guid-0x1234>");
    // The first three fields read little-endian: 78 56 34 12 gives 12345678, BC 9A gives 9abc, and
    // F0 DE gives def0; the last eight bytes print in order, all in lowercase hex.
    const uint8_t guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(vCVInfo::FormatGuid(guid), "{12345678-9abc-def0-0102-030405060708}");
}

}  // namespace
