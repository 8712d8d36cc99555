// Damaged images end the functions command with a clear message and status
// 2 (or, for odd but readable images, status 0, or 1 when no function is
// found); a damaged program database
// is reported and left out, in whole or in part. Never a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/functions_command.h"
#include "support/text.h"
#include "tests/common/FileBytes.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(QUARNIX_TEST_DATA) / "corpus";

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

Result RunCommand(const std::vector<std::string>& arguments) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = RunFunctionsCommand(arguments, out, err);
    return {status, ReadAll(out), ReadAll(err)};
}

class HostileInput : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarnix_hostile_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the first `size` bytes of a corpus file (all when larger) under `name`.
    fs::path Cut(const fs::path& source, size_t size, const std::string& name) {
        std::ifstream in(source, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        bytes.resize(std::min(size, bytes.size()));
        fs::path target = dir_ / name;
        std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return target;
    }

    fs::path dir_;
};

TEST_F(HostileInput, DamagedImagesFailCleanlyOrLoad) {
    for (const auto& entry : fs::directory_iterator(kCorpus / "malformed")) {
        Result result = RunCommand({entry.path().string()});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 2);
        if (result.status == 2) {
            EXPECT_NE(result.err.find("cannot read the image"), std::string::npos) << result.err;
        }
        if (result.status == 1) {
            EXPECT_NE(result.err.find("no function found"), std::string::npos) << result.err;
        }
    }
}

TEST_F(HostileInput, TruncatedImagesAreRefused) {
    const fs::path image = kCorpus / "msvc" / "xcpt4.exe";
    for (size_t size : {0, 1, 63, 64, 200, 400, 1024}) {
        Result result = RunCommand({Cut(image, size, "cut.exe").string()});
        EXPECT_EQ(result.status, 2) << size;
        EXPECT_NE(result.err.find("cannot read the image"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(HostileInput, UnreadableProgramDatabaseIsLeftOut) {
    const fs::path msvc = kCorpus / "msvc";
    fs::copy_file(msvc / "xcpt4.exe", dir_ / "xcpt4.exe");
    struct Case {
        fs::path source;
        size_t size;
    } cases[] = {
        {kCorpus / "malformed" / "pdb_fuzzed.pdb", SIZE_MAX},
        {msvc / "xcpt4.pdb", 100},
        {msvc / "xcpt4.pdb", 5000},
        {msvc / "xframe_eh_dll.dll", SIZE_MAX},
    };
    for (const Case& c : cases) {
        Cut(c.source, c.size, "xcpt4.pdb");
        Result result = RunCommand({(dir_ / "xcpt4.exe").string()});
        EXPECT_EQ(result.status, 0) << c.source << " " << c.size;
        EXPECT_NE(result.err.find("cannot read the program database"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("; the image is analysed without it\n"), std::string::npos) << result.err;
        EXPECT_FALSE(result.out.empty());
    }
    // The database of another program is left out, with a note.
    Cut(msvc / "SimplePDB.pdb", SIZE_MAX, "xcpt4.pdb");
    Result other = RunCommand({(dir_ / "xcpt4.exe").string()});
    EXPECT_EQ(other.status, 0);
    EXPECT_NE(other.err.find("belongs to another build"), std::string::npos) << other.err;
    EXPECT_EQ(other.out.find("SomeCoolFunction"), std::string::npos);
    // Without its database the image is still analysed, with a note.
    fs::remove(dir_ / "xcpt4.pdb");
    Result result = RunCommand({(dir_ / "xcpt4.exe").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find("not found"), std::string::npos);
    EXPECT_FALSE(result.out.empty());
}

// The stream directory of a program database (MSF 7.00) that fits one page.
class StreamDirectory {
public:
    explicit StreamDirectory(const fs::path& path) : file_(path) {
        pageSize_ = file_.U32(32);
        directory_ = uint64_t(file_.U32(uint64_t(file_.U32(52)) * pageSize_)) * pageSize_;
    }
    uint32_t StreamCount() const { return file_.U32(directory_); }
    uint32_t Size(uint32_t stream) const { return file_.U32(directory_ + 4 + 4 * stream); }
    void SetSize(uint32_t stream, uint32_t size) { file_.Put(directory_ + 4 + 4 * stream, size); }
    // Sets the first page the stream lists.
    void SetFirstPage(uint32_t stream, uint32_t page) {
        uint64_t at = directory_ + 4 + 4 * uint64_t(StreamCount());
        for (uint32_t i = 0; i < stream; ++i)
            if (Size(i) != 0xFFFFFFFF) at += 4 * ((uint64_t(Size(i)) + pageSize_ - 1) / pageSize_);
        file_.Put(at, page);
    }
    size_t FileSize() const { return file_.Size(); }
    void Write(const fs::path& path) const { file_.Write(path); }

private:
    test_files::FileBytes file_;
    uint32_t pageSize_ = 0;
    uint64_t directory_ = 0;
};

// Every stream of a database made absent in turn, and a stream with a page
// or a size beyond the file: the load never fails hard, says at most one
// line about the damage (none for a stream it does not read), and the image
// is analysed, with the database or without it.
TEST_F(HostileInput, DamagedStreamDirectoryEntries) {
    const fs::path msvc = kCorpus / "msvc";
    fs::copy_file(msvc / "SimplePDB.exe", dir_ / "SimplePDB.exe");
    const StreamDirectory sound(msvc / "SimplePDB.pdb");
    const uint32_t fileSize = uint32_t(sound.FileSize());

    struct Case {
        std::string name;
        uint32_t stream;
        std::function<void(StreamDirectory&)> damage;
        std::string fault;  // the text of the one message, empty when the stream is not read
    };
    std::vector<Case> cases;
    for (uint32_t stream = 0; stream < sound.StreamCount(); ++stream)
        cases.push_back({"absent", stream, [stream](StreamDirectory& d) { d.SetSize(stream, 0xFFFFFFFF); },
                         "is marked absent (size 0xFFFFFFFF)"});
    // Stream 3 holds the debug information, 14 the symbols of main.obj.
    for (uint32_t stream : {3u, 14u}) {
        cases.push_back({"page beyond", stream, [stream](StreamDirectory& d) { d.SetFirstPage(stream, 0x7FFFFFFF); },
                         "lists page 2147483647, beyond the end of the file"});
        cases.push_back({"too large", stream, [=](StreamDirectory& d) { d.SetSize(stream, fileSize + 1); },
                         "larger than the file"});
    }
    std::set<uint32_t> reported;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " stream " + std::to_string(c.stream));
        StreamDirectory damaged = sound;
        c.damage(damaged);
        damaged.Write(dir_ / "SimplePDB.pdb");
        Result result = RunCommand({(dir_ / "SimplePDB.exe").string()});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(result.out.empty());
        if (result.err.empty()) continue;
        reported.insert(c.stream);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find(text::Format("stream %u (", c.stream)), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.fault), std::string::npos) << result.err;
        // Without its information or debug information stream the database is left out.
        if (c.stream == 1 || c.stream == 3) {
            EXPECT_NE(result.err.find("the image is analysed without it"), std::string::npos) << result.err;
            EXPECT_EQ(result.out.find("SomeCoolFunction"), std::string::npos);
        } else {
            EXPECT_NE(result.out.find("SomeCoolFunction"), std::string::npos);
        }
    }
    // The information, debug information, symbol record, section header and
    // module streams are read, so their damage is reported.
    for (uint32_t stream : {1u, 3u, 9u, 10u, 14u}) EXPECT_TRUE(reported.count(stream)) << stream;
}

TEST(FunctionsCommand, UsageErrors) {
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"--out"}, {"a.exe", "--out"}, {"a.exe", "b.exe"}, {"--bogus", "a.exe"}}) {
        Result result = RunCommand(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_FALSE(result.err.empty());
    }
}

TEST(FunctionsCommand, PrintsStartEndNameAndDeclaration) {
    Result result = RunCommand({(kCorpus / "msvc" / "SimplePDB.exe").string(), "--out", "/nonexistent/out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("00401000 0040100D ?SomeCoolFunction@@YAXXZ void __cdecl SomeCoolFunction(void)\n", 0),
              0u);
    EXPECT_NE(result.out.find("\n00401010 00401018 _main _main\n"), std::string::npos);
}

}  // namespace
