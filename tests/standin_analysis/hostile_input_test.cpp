// Damaged images and program databases end the functions command with a
// clear message and status 2 (or, for odd but readable images, status 0);
// never with a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/functions_command.h"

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
        EXPECT_TRUE(result.status == 0 || result.status == 2);
        if (result.status == 2) {
            EXPECT_NE(result.err.find("cannot read the image"), std::string::npos) << result.err;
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

TEST_F(HostileInput, DamagedProgramDatabaseIsRefused) {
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
        EXPECT_EQ(result.status, 2) << c.source << " " << c.size;
        EXPECT_NE(result.err.find("cannot read the program database"), std::string::npos) << result.err;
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
