// Damaged databases must load or fail cleanly: with a message, never a crash
// or a read outside the file (these tests run under the address sanitizer,
// and every damaged copy lives in a buffer of exactly its own size).
#include <gtest/gtest.h>

#include <random>

#include "debuginfo/PdbLoader.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

const std::string kData = QUARNIX_TEST_DATA;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Loads `file` through both layouts' requests; answers the messages.
std::vector<std::string> LoadBothWays(const Bytes& file) {
    MessageCapture messages;
    for (uint32_t kind : {kPdbKindTimeStamp, kPdbKindGuid}) {
        RecordingReader reader;
        PdbLoader loader(reader, "");
        PdbRequest request;
        request.name = "damaged.pdb";
        request.kind = kind;
        loader.ReadDatabase(ViewOf(file), request, -1);
        // Whatever is handed over lies inside the file's streams.
        for (const auto& call : reader.calls) EXPECT_LE(call.bytes.size(), file.size());
    }
    return messages.Lines();
}

TEST(PdbDamage, FuzzedDatabaseFailsCleanly) {
    MessageCapture messages;
    RecordingReader reader;
    PdbLoader loader(reader, "");
    PdbRequest request;
    request.name = kData + "/corpus/malformed/pdb_fuzzed.pdb";
    request.kind = kPdbKindGuid;
    EXPECT_EQ(loader.LoadPdb(request, -1), 1);
    EXPECT_FALSE(messages.Lines().empty());
    LoadBothWays(ReadFileBytes(request.name));
}

// A good database of each layout: a real 7.00 one and its 2.00 repacking.
std::vector<Bytes> GoodDatabases() {
    Bytes simple = ReadFileBytes(kData + "/corpus/msvc/SimplePDB.pdb");
    return {simple, ConvertTo200(simple)};
}

TEST(PdbDamage, TruncatedCopiesFailCleanly) {
    for (const Bytes& good : GoodDatabases()) {
        std::vector<size_t> cuts = {0, 1, 31, 32, 43, 44, 48, 52, 55, 56, 59, 60, 61, 62, 100, 511, 512, 1023, 1024,
                                    4095, 4096, 4097, good.size() - 4096, good.size() - 1};
        for (size_t cut = 7; cut < good.size(); cut += good.size() / 97) cuts.push_back(cut);
        for (size_t cut : cuts) {
            SCOPED_TRACE(cut);
            Bytes truncated(good.begin(), good.begin() + std::min(cut, good.size()));
            LoadBothWays(truncated);
        }
    }
}

// Bytes flipped and words overwritten with extreme values, where they matter
// most (header, directory, root stream) and anywhere.
TEST(PdbDamage, CorruptedCopiesFailCleanly) {
    std::mt19937 random(20240611);
    for (const Bytes& good : GoodDatabases()) {
        const bool is700 = ViewOf(good).StartsWith(kPdbMagic700);
        ByteView view = ViewOf(good);
        // The pages that hold the directory (7.00) or root stream (2.00).
        uint32_t pageSize = is700 ? view.U32(32) : view.U32(44);
        std::vector<size_t> hot;
        if (is700) {
            size_t map = size_t(view.U32(52)) * pageSize;
            hot.push_back(map);
            for (uint32_t i = 0; i * pageSize < view.U32(44); ++i) hot.push_back(size_t(view.U32(map + 4 * i)) * pageSize);
        } else {
            for (uint32_t i = 0; i * pageSize < view.U32(52); ++i) hot.push_back(size_t(view.U16(60 + 2 * i)) * pageSize);
        }
        const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000, pageSize - 1};
        for (int round = 0; round < 300; ++round) {
            Bytes damaged = good;
            int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i) {
                size_t where;
                switch (random() % 3) {
                    case 0: where = random() % 64; break;
                    case 1: where = hot[random() % hot.size()] + (random() % 512); break;
                    default: where = random() % damaged.size(); break;
                }
                if (random() % 2) {
                    damaged[where % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
                } else {
                    where = std::min(where & ~size_t(3), damaged.size() - 4);
                    SetU32(damaged, where, extremes[random() % std::size(extremes)]);
                }
            }
            SCOPED_TRACE(round);
            LoadBothWays(damaged);
        }
    }
}

// Specific damage to a small 7.00 database, each with its own message.
TEST(PdbDamage, EachDamageHasItsMessage) {
    FixtureDatabase db;
    db.msf200 = false;
    db.rootVersion = 20000404;
    db.types = Bytes(1500, 'T');
    db.globals = Text("G");
    db.modules = {{"a.obj", "a.obj", Text("SYMS"), Text("LINE")}};
    const Bytes good = WriteMsf700(BuildFixtureStreams(db), 512);
    ByteView view = ViewOf(good);
    const size_t directory = size_t(view.U32(size_t(view.U32(52)) * 512)) * 512;
    ASSERT_LE(view.U32(44), 512u);  // the directory is one page
    const uint32_t streams = view.U32(directory);
    const size_t sizeOf3 = directory + 4 + 4 * 3;
    const size_t pagesStart = directory + 4 + 4 * streams;
    // Page lists: stream 0 has no page, stream 1 one, stream 2 three, stream 3 one.
    const size_t firstPageOf3 = pagesStart + 4 * (1 + 3);

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"page size", 32, 100, {"PDB: Invalid page size 100 in damaged.pdb", "PDB: Unable to get root from .PDB in damaged.pdb"}},
        {"directory size", 44, 0x7FFFFFF0,
         {"PDB: Directory larger than the file in damaged.pdb", "PDB: Unable to get root from .PDB in damaged.pdb"}},
        {"directory map page", 52, 0x00100000,
         {"PDB: Page list of the directory runs beyond the end of the file in damaged.pdb",
          "PDB: Unable to get root from .PDB in damaged.pdb"}},
        {"stream count", directory, 0x40000000,
         {"PDB: Stream count 1073741824 does not fit the directory of damaged.pdb",
          "PDB: Unable to get root from .PDB in damaged.pdb"}},
        {"page number", firstPageOf3, 0x00FFFFFF,
         {"PDB: Page 16777215 of stream 3 lies beyond the end of the file in damaged.pdb"}},
        {"stream size", sizeOf3, 0x7FFFFFFF, {"PDB: Stream 3 larger than the file in damaged.pdb"}},
        // The last stream's list ends the directory; one page more runs beyond it.
        {"stream size beyond the page list", sizeOf3 + 4 * (streams - 4), 1024,
         {"PDB: Page list of stream " + std::to_string(streams - 1) + " runs beyond the directory of damaged.pdb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good;
        SetU32(damaged, c.offset, c.value);
        MessageCapture messages;
        RecordingReader reader;
        PdbLoader loader(reader, "");
        PdbRequest request;
        request.name = "damaged.pdb";
        request.kind = kPdbKindGuid;
        loader.ReadDatabase(ViewOf(damaged), request, -1);
        EXPECT_EQ(messages.Lines(), c.messages);
    }
}

// A hostile directory can make many modules name one large stream; in a
// sound container no page is read twice, so reading stops once the pages read
// add up to the file's size.
TEST(PdbDamage, StreamsThatRepeatPagesAreRefused) {
    FixtureDatabase db;
    db.msf200 = false;
    db.rootVersion = 20000404;
    db.types = Bytes(1500, 'T');
    db.globals = Text("G");
    for (const char* name : {"m1", "m2", "m3", "m4"}) db.modules.push_back({name, name, Text("SYMS"), {}});
    std::vector<MsfStream> streams = BuildFixtureStreams(db);
    // Every module names the type stream (2) instead of its own.
    for (size_t record = 64; record < 64 + 4 * 72; record += 72) streams[3].bytes.at(record + 34) = 2;
    Bytes file = WriteMsf700(streams, 512);
    ASSERT_EQ(file.size(), 15 * 512u);  // budget: DBI 1 page, types 3, globals 1, then three modules of 3

    MessageCapture messages;
    RecordingReader reader;
    PdbLoader loader(reader, "");
    PdbRequest request;
    request.name = "damaged.pdb";
    request.kind = kPdbKindGuid;
    loader.ReadDatabase(ViewOf(file), request, -1);
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"PDB: Stream 2 repeats pages already read in damaged.pdb"});
    ASSERT_EQ(reader.calls.size(), 5u);
    EXPECT_EQ(reader.calls[4].module, "m3");
}

TEST(PdbDamage, DamagedDbiStreamKeepsWhatCanBeRead) {
    FixtureDatabase db;
    db.types = Text("TT");
    db.modules = {{"a.obj", "a.obj", Text("SYMS"), {}}, {"b.obj", "b.obj", Text("SYMS"), {}}};
    // The DBI stream: header 64, two records of 64 + "a.obj\0a.obj\0" = 76,
    // then 24 bytes of other substreams.
    const size_t second = 64 + 76;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        std::vector<std::string> messages;
        size_t calls;
    };
    const Case cases[] = {
        {"module information size", 24, 0x10000,
         {"PDB: Module information runs beyond the debug information stream in x.pdb",
          "PDB: Damaged module record 2 in x.pdb"},
         4},
        {"module names cut", 24, 76 + 64 + 6, {"PDB: Damaged module record 1 in x.pdb"}, 3},
        {"symbol bytes of module 0", 64 + 36, 0x1000, {"PDB: Symbols of module 0 run beyond its stream in x.pdb"}, 3},
        {"line bytes of module 1", second + 40, 0x1000,
         {"PDB: Line information of module 1 runs beyond its stream in x.pdb"}, 4},
        {"type server map size", 40, 0x1000,
         {"PDB: Type server map runs beyond the debug information stream in x.pdb"}, 4},
        {"header cut", 0, 0, {"PDB: Debug information stream too short in x.pdb"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MsfStream> streams = BuildFixtureStreams(db);
        Bytes& dbi = streams[3].bytes;
        ASSERT_EQ(dbi.size(), 64 + 2 * 76 + 24u);
        if (c.offset == 0) dbi.resize(60);
        else SetU32(dbi, c.offset, c.value);
        MessageCapture messages;
        RecordingReader reader;
        PdbLoader loader(reader, "");
        PdbRequest request;
        request.name = "x.pdb";
        loader.ReadDatabase(ViewOf(WriteMsf200(streams)), request, -1);
        EXPECT_EQ(messages.Lines(), c.messages);
        EXPECT_EQ(reader.calls.size(), c.calls);
    }
}

}  // namespace
