// Damaged databases through the whole record path (types, symbols, lines,
// modules and the completion of the load) must load or fail cleanly: with
// messages, never a crash or a read outside the data (these tests run under
// the sanitizers, each damaged copy in a buffer of exactly its size).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "debuginfo/vCVInfo.h"
#include "standin/pe_image.h"
#include "tests/debuginfo/CvInfoTestSupport.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = QUARNIX_TEST_DATA;

// Loads the database bytes as the database of SimplePDB.exe's image.
void LoadDamaged(const Bytes& database, uint32_t kind = kPdbKindGuid) {
    static std::unique_ptr<standin::PeImage> image = [] {
        std::string error;
        return standin::PeImage::Load(kData + "/corpus/msvc/SimplePDB.exe", &error);
    }();
    static const std::string folder = MakeTempFolder();
    std::string path = folder + "/damaged.pdb";
    WriteFileBytes(path, database);
    vCVInfo info;
    info.ReadSections(*image);
    PdbRequest request;
    request.name = path;
    request.kind = kind;
    info.LoadPdb(request);
    std::string logs = folder + "/logs";
    fs::create_directories(logs);
    info.WriteAllModulesLog(logs);
    info.WriteAllConstants(logs);
}

TEST(CvRecordsDamage, FuzzedDatabase) {
    MessageCapture messages;
    LoadDamaged(ReadFileBytes(kData + "/corpus/malformed/pdb_fuzzed.pdb"));
    LoadDamaged(ReadFileBytes(kData + "/corpus/malformed/pdb_fuzzed.pdb"), kPdbKindTimeStamp);
}

TEST(CvRecordsDamage, TruncatedCopies) {
    MessageCapture messages;
    Bytes good = ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb");
    for (size_t cut = 5; cut < good.size(); cut += good.size() / 23) {
        SCOPED_TRACE(cut);
        LoadDamaged(Bytes(good.begin(), good.begin() + cut));
    }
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
        LoadDamaged(WriteMsf700(damaged));
    }
}

// The same old database in the 2.00 layout, read through a time-stamp request.
TEST(CvRecordsDamage, Truncated200Copies) {
    MessageCapture messages;
    Bytes good = ConvertTo200(ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb"));
    for (size_t cut = 3; cut < good.size(); cut += good.size() / 11) LoadDamaged(Bytes(good.begin(), good.begin() + cut), kPdbKindTimeStamp);
}

}  // namespace
