// The container and the loader on fixtures of our own: the 2.00 layout made
// from a real 7.00 database, hand-built databases for module records of both
// sizes, line information, versions, nil streams and type servers, and the
// search for the database file.
#include <gtest/gtest.h>

#include <filesystem>

#include "debuginfo/PdbFileSearch.h"
#include "debuginfo/PdbLoader.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

// A real database in the 7.00 layout; the first test repacks it into the 2.00 layout to compare
// the two loads.
const std::string kSimplePdb = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/SimplePDB.pdb";

// Copies the characters without a terminating zero, so Text("G") is a single byte and compares
// equal to a one-byte stream.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Runs one whole read of an in-memory file and returns the reader's calls in order. The empty
// image path keeps the loader off the disk. The name only shows up in messages, such as "... in
// x.pdb", and tableIndex -1 is the loader's default table choice.
std::vector<RecordingReader::Call> Load(const Bytes& file, uint32_t kind, int tableIndex = -1,
                                        const std::string& name = "x.pdb") {
    RecordingReader reader;
    PdbLoader loader(reader, "");
    PdbRequest request;
    request.name = name;
    request.kind = kind;
    // The return value is ignored: these tests judge a load only by the calls recorded and the
    // messages captured.
    loader.ReadDatabase(ViewOf(file), request, tableIndex);
    return reader.calls;
}

TEST(PdbContainer200, RepackedDatabaseReadsLikeTheOriginal) {
    Bytes original = ReadFileBytes(kSimplePdb);
    // The repacked copy is loaded with a time-stamp request and the original with a GUID request,
    // because the request's kind, not the file, picks the layout.
    Bytes repacked = ConvertTo200(original);
    ASSERT_TRUE(ViewOf(repacked).StartsWith(kPdbMagic200));

    MessageCapture messages;
    std::vector<RecordingReader::Call> fromOriginal = Load(original, kPdbKindGuid);
    std::vector<RecordingReader::Call> fromRepacked = Load(repacked, kPdbKindTimeStamp);
    // front() is only streamed when the expectation fails, and then there is at least one line, so
    // it never reads an empty list.
    EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();
    // Makes sure the comparison is not vacuous: a load that read almost nothing on both sides
    // would otherwise pass.
    ASSERT_GT(fromOriginal.size(), 20u);
    ExpectSameCalls(fromRepacked, fromOriginal);

    // The repacked DBI stream has the old header, hence 48-byte module records.
    PdbRequest request;
    request.signature = 1520080577;  // the time stamp and age of SimplePDB.pdb
    request.age = 3;
    // The request already carries the database's own time stamp and age, so opening it is expected
    // to mark a match.
    ASSERT_EQ(OpenContainer(request, ViewOf(repacked), 0), 1);
    EXPECT_TRUE(request.matchesDatabase);
    EXPECT_EQ(request.directory.format, PdbFormat::kMsf200);
    std::optional<PdbStream> dbi = ReadStream(ViewOf(repacked), request, kPdbDbiStream);
    ASSERT_TRUE(dbi);
    // A header size of 24 is the old DBI header; the fixtures with the new header use 64 bytes.
    EXPECT_EQ(ReadDbiHeader(dbi->View())->headerSize, 24u);
}

// In the 2.00 layout four root versions pass silently, and the 7.00 layout accepts only 20000404.
// Any other version gives one warning, and the load carries on regardless.
TEST(PdbContainer, RootVersions) {
    struct Case {
        bool msf200;
        uint32_t version;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {true, 19950623, nullptr}, {true, 19950814, nullptr}, {true, 19960307, nullptr},
        {true, 19970604, nullptr}, {true, 20000404, "PDB: Unknown root block version 20000404"},
        {false, 20000404, nullptr}, {false, 19970604, "PDB: Unknown root block version 19970604"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FixtureDatabase db;
        db.msf200 = c.msf200;
        db.rootVersion = c.version;
        db.types = Text("types");
        db.globals = Text("G");
        MessageCapture messages;
        auto calls = Load(BuildFixture(db), c.msf200 ? kPdbKindTimeStamp : kPdbKindGuid);
        // Expects exactly the case's warning, or no message at all when the case has none.
        EXPECT_EQ(messages.Lines(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        // Reading goes on whatever the version.
        ASSERT_FALSE(calls.empty());
        // The type table is always handed over first, so the first call proves the read went on
        // after the warning.
        EXPECT_EQ(calls[0].bytes, Text("types"));
    }
}

// With 1 as the last argument, the request takes on the database's identity. For a 7.00 file that
// means the GUID kind, the age and the GUID, whose sixteen bytes all hold guidByte, which is why
// both ends are checked. For a 2.00 file it means the time stamp and the age.
TEST(PdbContainer, TakeAdoptsTheDatabaseIdentity) {
    FixtureDatabase db;
    db.msf200 = false;
    db.signature = 7;
    db.age = 9;
    db.guidByte = 0xAB;
    Bytes file = BuildFixture(db);
    PdbRequest request;
    request.kind = kPdbKindTimeStamp;
    ASSERT_EQ(OpenContainer(request, ViewOf(file), 1), 1);
    EXPECT_EQ(request.kind, kPdbKindGuid);
    EXPECT_EQ(request.age, 9u);
    EXPECT_EQ(request.guid[0], 0xAB);
    EXPECT_EQ(request.guid[15], 0xAB);
    EXPECT_TRUE(request.matchesDatabase);

    db.msf200 = true;
    file = BuildFixture(db);
    // A fresh request, so nothing adopted from the 7.00 file can make the 2.00 checks pass.
    request = PdbRequest();
    ASSERT_EQ(OpenContainer(request, ViewOf(file), 1), 1);
    EXPECT_EQ(request.signature, 7u);
    EXPECT_EQ(request.age, 9u);
    EXPECT_TRUE(request.matchesDatabase);
}

// The request's kind, not the file, chooses the layout: the other layout's
// file gives no streams, and the load reads an empty type table only.
TEST(PdbContainer, KindOfTheReferenceChoosesTheLayout) {
    // Each layout's file is read with the other layout's kind of request.
    for (bool msf200 : {true, false}) {
        FixtureDatabase db;
        db.msf200 = msf200;
        db.types = Text("types");
        db.modules = {{"a.obj", "a.obj", Text("SYMS"), {}}};
        Bytes file = BuildFixture(db);
        MessageCapture messages;
        auto calls = Load(file, msf200 ? kPdbKindGuid : kPdbKindTimeStamp);
        EXPECT_EQ(messages.Lines(), std::vector<std::string>{"PDB: Unable to get root from .PDB in x.pdb"});
        ExpectSameCalls(calls, {RecordingReader::Types(0, nullptr)});
    }
}

// Unlike a file of the wrong layout, plain text draws no message at all. Opening still returns 1,
// and no stream can be read from it.
TEST(PdbContainer, NotAContainerReadsNothingQuietly) {
    MessageCapture messages;
    Bytes file = Text("this is not a program database, only some text that is long enough");
    PdbRequest request;
    EXPECT_EQ(OpenContainer(request, ViewOf(file), 0), 1);
    EXPECT_FALSE(ReadStream(ViewOf(file), request, 1));
    ExpectSameCalls(Load(file, kPdbKindTimeStamp), {RecordingReader::Types(0, nullptr)});
    EXPECT_TRUE(messages.Lines().empty());
}

// Module records of both sizes, with and without line information, with no
// stream; the line context goes to the same module's symbols only.
TEST(PdbLoader, ModulesOfEveryLayout) {
    struct Case {
        bool msf200;
        bool oldHeader;
        uint32_t dbiVersion;
        const char* warning;
    };
    // The old header has version 0 and 48-byte module records. Unknown versions are warned about
    // in decimal and in eight hex digits, yet they read the same calls as the known ones.
    const Case cases[] = {
        {true, true, 0, nullptr},  // old header: version 0, 48-byte records
        {true, false, 19960307, nullptr},
        {true, false, 19970606, nullptr},
        {false, false, 19990903, nullptr},
        {false, false, 12345678, "PDB: Unknown symbol info version 12345678 0x00BC614E"},
        {false, false, 20091201, "PDB: Unknown symbol info version 20091201 0x01329141"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbiVersion);
        FixtureDatabase db;
        db.msf200 = c.msf200;
        // A valid root version for each layout, so that the only possible warning comes from the
        // DBI version.
        db.rootVersion = c.msf200 ? 19970604 : 20000404;
        db.oldDbiHeader = c.oldHeader;
        db.dbiVersion = c.dbiVersion;
        db.types = Text("TT");
        db.globals = Text("GLOBALS!");
        // The fifth field marks nostream.obj as a module without a stream. Such a module, and one
        // without symbols, yields no symbol call; onlylines.obj yields its lines alone.
        db.modules = {
            {"lines.obj", "lines.obj", Text("SYM-A..."), Text("LINES-A.")},
            {"plain.obj", "lib.lib", Text("SYM-B..."), {}},
            {"onlylines.obj", "x.obj", {}, Text("LINES-C.")},
            {"nostream.obj", "x.obj", {}, {}, true},
            {"last.obj", "x.obj", Text("SYM-D..."), {}},
        };
        MessageCapture messages;
        auto calls = Load(BuildFixture(db), c.msf200 ? kPdbKindTimeStamp : kPdbKindGuid);
        EXPECT_EQ(messages.Lines(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        Bytes types = Text("TT");
        // Module symbol streams begin with a four-byte signature word, here 4 in little-endian,
        // and the symbol calls say to start reading at offset 4.
        auto withSignature = [](const std::string& text) {
            Bytes bytes = {4, 0, 0, 0};
            bytes.insert(bytes.end(), text.begin(), text.end());
            return bytes;
        };
        bool lengthPrefixed = c.msf200;  // time-stamp databases carry length-prefixed file names
        // Each line call comes before its own module's symbols. Only lines.obj's symbols carry the
        // value 2 of its line call. The later modules carry -1, even after onlylines.obj's line
        // call, so line context never leaks into another module.
        ExpectSameCalls(calls, {
                                   RecordingReader::Types(0, &types),
                                   RecordingReader::Symbols("", 0, -1, Text("GLOBALS!")),
                                   RecordingReader::Lines(2, lengthPrefixed, Text("LINES-A.")),
                                   RecordingReader::Symbols("lines.obj", 4, 2, withSignature("SYM-A...")),
                                   RecordingReader::Symbols("plain.obj", 4, -1, withSignature("SYM-B...")),
                                   RecordingReader::Lines(5, lengthPrefixed, Text("LINES-C.")),
                                   RecordingReader::Symbols("last.obj", 4, -1, withSignature("SYM-D...")),
                               });
    }
}

// In the 7.00 layout, a nil stream 4 and a present stream 4 of size 0 both draw the same message
// and are skipped. That leaves two calls: the types and a.obj's symbols.
TEST(PdbLoader, NilStreamsAreReportedAndSkipped) {
    FixtureDatabase db;
    db.msf200 = false;
    db.rootVersion = 20000404;
    db.types = Text("TT");
    db.modules = {{"a.obj", "a.obj", Text("SYMS"), {}}};
    for (bool nil : {true, false}) {
        std::vector<MsfStream> streams = BuildFixtureStreams(db);
        streams[4].nil = nil;  // the global symbols: nil, or present with size 0
        streams[4].bytes.clear();
        MessageCapture messages;
        // The streams are written back into a 7.00 container with 512-byte pages.
        auto calls = Load(WriteMsf700(streams, 512), kPdbKindGuid);
        EXPECT_EQ(messages.Lines(), std::vector<std::string>{"PDB: Requesting NULL stream (4)"});
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].module, "a.obj");
    }
    // In the 2.00 layout a stream of size 0 is an empty stream.
    db.msf200 = true;
    db.rootVersion = 19970604;
    MessageCapture messages;
    auto calls = Load(BuildFixture(db), kPdbKindTimeStamp);
    EXPECT_TRUE(messages.Lines().empty());
    // Here the empty global stream is still handed over as its own call, making three calls in
    // all.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[1].global && calls[1].bytes.empty());
}

// Each test gets a fresh temporary folder, which is removed afterwards so that files written by
// one test never satisfy a search in another.
class PdbFolderTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeTempFolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

// Entry 0 names the server, so its types and globals come first, into table 0. Entry 1 names this
// database in another letter case: it opens no second file, and the main types go into table 1.
// Entry 2 is missing and only draws a message.
TEST_F(PdbFolderTest, TypeServersLoadIntoTheTableOfTheirPosition) {
    FixtureDatabase server;
    server.types = Text("SERVER TYPES");
    server.globals = Text("SERVER GLOBALS");
    WriteFileBytes(folder + "/server.pdb", BuildFixture(server));

    const std::string mainName = folder + "/Main.PDB";
    FixtureDatabase main;
    main.dbiVersion = 19970606;
    main.types = Text("MAIN TYPES");
    main.typeServers = {
        {1, 2, folder + "/server.pdb", "server"},
        {0, 0, folder + "/main.pdb", ""},  // this database itself, named in another case
        {3, 4, "C:\\gone\\missing.pdb", ""},
    };
    WriteFileBytes(mainName, BuildFixture(main));

    MessageCapture messages;
    RecordingReader reader;
    PdbLoader loader(reader, folder + "/image.exe");
    PdbRequest request;
    request.name = mainName;
    // A type server that cannot be opened does not make the load fail.
    EXPECT_EQ(loader.LoadPdb(request, -1), 1);
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"PDB: Unable to open .PDB file: C:\\gone\\missing.pdb"});
    Bytes serverTypes = Text("SERVER TYPES"), mainTypes = Text("MAIN TYPES");
    // A type server gives only its types (its own map is not walked).
    ExpectSameCalls(reader.calls, {RecordingReader::Types(0, &serverTypes),
                                   RecordingReader::Symbols("", 0, -1, Text("SERVER GLOBALS")),
                                   RecordingReader::Types(1, &mainTypes), RecordingReader::Symbols("", 0, -1, {})});
}

// The search first tries the recorded path as given. Next it tries the recorded file name beside
// the image, for backslash, slash and mixed separators alike. Last, it tries the second name with
// .idb turned into .pdb. An empty result means nothing was found.
TEST_F(PdbFolderTest, DatabaseIsFoundByRecordedNameThenBesideTheImageThenSecondName) {
    const std::string image = folder + "/bin/app.exe";
    std::filesystem::create_directories(folder + "/bin");
    std::filesystem::create_directories(folder + "/build");
    WriteFileBytes(folder + "/bin/app.pdb", Text("beside"));
    WriteFileBytes(folder + "/build/app.pdb", Text("recorded"));
    WriteFileBytes(folder + "/vc60.pdb", Text("second"));

    struct Case {
        std::string name, secondName, expected;
    };
    const Case cases[] = {
        {folder + "/build/app.pdb", "", folder + "/build/app.pdb"},
        {"C:\\work\\build\\app.pdb", "", folder + "/bin/app.pdb"},
        {"/elsewhere/app.pdb", "", folder + "/bin/app.pdb"},
        {"C:/mixed\\dirs/app.pdb", "", folder + "/bin/app.pdb"},
        {"C:\\work\\other.pdb", folder + "/vc60.idb", folder + "/vc60.pdb"},
        {"C:\\work\\other.pdb", "", ""},
        {folder + "/bin", "", ""},  // a folder is not a database
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdbRequest request;
        request.name = c.name;
        request.secondName = c.secondName;
        EXPECT_EQ(FindPdbPath(request, image), c.expected);
        // Opening succeeds exactly when the search finds a path.
        EXPECT_EQ(OpenPdbFile(request, image).has_value(), !c.expected.empty());
    }

    // Not found: the load reports it and gives up.
    MessageCapture messages;
    RecordingReader reader;
    PdbLoader loader(reader, image);
    PdbRequest request;
    request.name = "C:\\work\\other.pdb";
    // When no file is found, the load returns 0 before handing anything to the reader.
    EXPECT_EQ(loader.LoadPdb(request, -1), 0);
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"PDB: Unable to open .PDB file: C:\\work\\other.pdb"});
    EXPECT_TRUE(reader.calls.empty());

    // An empty file cannot be mapped.
    WriteFileBytes(folder + "/bin/empty.pdb", {});
    // The search finds bin/empty.pdb beside the image, but a zero-length file cannot be mapped, so
    // the load returns 0.
    request.name = "D:\\empty.pdb";
    EXPECT_EQ(loader.LoadPdb(request, -1), 0);
}

}  // namespace
