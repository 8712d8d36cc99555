// Damaged databases through the whole record path (types, symbols, lines,
// modules and the completion of the load) must load or fail cleanly: with
// messages, never a crash or a read outside the data (these tests run under
// the sanitizers, each damaged copy in a buffer of exactly its size).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "debuginfo/PdbContainer.h"
#include "debuginfo/vCVInfo.h"
#include "standin/imagehlp.h"
#include "standin/pe_image.h"
#include "tests/debuginfo/CvInfoTestSupport.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = QUARNIX_TEST_DATA;

// What a load left: the modules it made and whether it knows the intact
// program's main function.
struct LoadResult {
    int modules = 0;
    bool foundMain = false;
};

// Loads the database bytes as the database of SimplePDB.exe's image.
LoadResult LoadDamaged(const Bytes& database, uint32_t kind = kPdbKindGuid) {
    static std::unique_ptr<host::PeImage> image = [] {
        std::string error;
        return host::PeImage::Load(kData + "/corpus/msvc/SimplePDB.exe", &error);
    }();
    static const std::string folder = MakeTempFolder();
    std::string path = folder + "/damaged.pdb";
    WriteFileBytes(path, database);
    vCVInfo info;
    info.ReadSections(host::DebugInformationOf(*image));
    PdbRequest request;
    request.name = path;
    request.kind = kind;
    info.LoadPdb(request);
    std::string logs = folder + "/logs";
    fs::create_directories(logs);
    info.WriteAllModulesLog(logs);
    info.WriteAllConstants(logs);
    return {info.Modules().Count(), info.FindSymbol("main") != nullptr};
}

// A copy cut at `cut` bytes: shorter than the signature it is no database
// and is passed over; cut in pages that streams use it is refused with a
// message and gives nothing; cut only after the last used page it loads
// whole, as the intact file does.
void ExpectCutCopyRefusedOrWhole(const MessageCapture& messages, const LoadResult& result, const LoadResult& intact,
                                 size_t cut, size_t signatureSize) {
    if (cut < signatureSize) {
        EXPECT_EQ(result.modules, 0);
    } else if (result.modules == intact.modules && result.foundMain) {
        EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();
    } else {
        EXPECT_FALSE(messages.Lines().empty());
        EXPECT_EQ(result.modules, 0);
    }
}

// The intact database loads without a warning and knows its main function:
// the ground the damaged copies below are measured against.
TEST(CvRecordsDamage, IntactDatabase) {
    MessageCapture messages;
    LoadResult intact = LoadDamaged(ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb"));
    EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();
    EXPECT_GT(intact.modules, 0);
    EXPECT_TRUE(intact.foundMain);
}

TEST(CvRecordsDamage, FuzzedDatabase) {
    MessageCapture messages;
    for (uint32_t kind : {kPdbKindGuid, kPdbKindTimeStamp}) {
        SCOPED_TRACE(kind);
        messages.Clear();
        LoadDamaged(ReadFileBytes(kData + "/corpus/malformed/pdb_fuzzed.pdb"), kind);
        EXPECT_FALSE(messages.Lines().empty());  // the damage is reported
    }
}

TEST(CvRecordsDamage, TruncatedCopies) {
    MessageCapture messages;
    Bytes good = ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb");
    LoadResult intact = LoadDamaged(good);
    int refused = 0;
    for (size_t cut = 5; cut < good.size(); cut += good.size() / 23) {
        SCOPED_TRACE(cut);
        messages.Clear();
        LoadResult result = LoadDamaged(Bytes(good.begin(), good.begin() + cut));
        ExpectCutCopyRefusedOrWhole(messages, result, intact, cut, kPdbMagic700.size());
        if (!messages.Lines().empty()) ++refused;
    }
    EXPECT_GT(refused, 20);
}

// Bytes flipped and words overwritten inside the streams the record
// readers take (types, debug information, global and module symbols).
TEST(CvRecordsDamage, CorruptedStreams) {
    MessageCapture messages;
    Bytes good = ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb");
    std::vector<MsfStream> streams = ExtractMsf700(good);
    std::mt19937 random(7);
    const uint32_t extremes[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x1000, 0xFFFF, 0x10000};
    for (int round = 0; round < 48; ++round) {
        std::vector<MsfStream> damaged = streams;
        for (int hit = 0; hit < 6; ++hit) {
            size_t index = 2 + random() % (damaged.size() - 2);
            Bytes& bytes = damaged[index].bytes;
            if (bytes.size() < 8) continue;
            size_t at = random() % (bytes.size() - 4);
            if (random() % 2) SetU32(bytes, at, extremes[random() % std::size(extremes)]);
            else bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        SCOPED_TRACE(round);
        messages.Clear();
        LoadResult result = LoadDamaged(WriteMsf700(damaged));
        // Either the damage is reported or the records the readers take
        // still give the program's modules and its main function.
        if (messages.Lines().empty()) {
            EXPECT_GT(result.modules, 0);
            EXPECT_TRUE(result.foundMain);
        }
    }
}

// The same old database in the 2.00 layout, read through a time-stamp request.
TEST(CvRecordsDamage, Truncated200Copies) {
    MessageCapture messages;
    Bytes good = ConvertTo200(ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb"));
    LoadResult intact = LoadDamaged(good, kPdbKindTimeStamp);
    int refused = 0;
    for (size_t cut = 3; cut < good.size(); cut += good.size() / 11) {
        SCOPED_TRACE(cut);
        messages.Clear();
        LoadResult result = LoadDamaged(Bytes(good.begin(), good.begin() + cut), kPdbKindTimeStamp);
        ExpectCutCopyRefusedOrWhole(messages, result, intact, cut, kPdbMagic200.size());
        if (!messages.Lines().empty()) ++refused;
    }
    EXPECT_GT(refused, 8);
}

}  // namespace
