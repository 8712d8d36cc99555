// Every PDB of the Visual C++ corpus and of our test programs, read by the
// container reader and compared with what the LLVM PDB dumper reports of the
// same file: the stream sizes and the module list (names, symbol stream,
// symbol and line byte counts). Then the whole load is run with a recording
// stage reader, which must receive exactly those streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "debuginfo/PdbLoader.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> PdbFiles() {
    std::vector<std::string> files;
    for (const char* folder : {"/corpus/msvc", "/programs"}) {
        fs::path root = fs::path(QUARNIX_TEST_DATA) / fs::path(folder).relative_path();
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().extension() == ".pdb") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string RunTool(const std::string& arguments) {
    std::string command = "llvm-pdbutil-14 " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

uint64_t Number(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return std::stoull(text);
}

struct ToolModule {
    std::string name, objectName;
    uint32_t stream = 0;
    // From the symbol statistics: the records' total size and the total size
    // of the new-style debug subsections (which hold the line information).
    bool hasStats = false;
    uint64_t symbolRecordBytes = 0, subsectionBytes = 0;
};

std::vector<ToolModule> ToolModules(const std::string& path) {
    std::vector<ToolModule> modules;
    std::istringstream list(RunTool("dump -modules \"" + path + "\""));
    static const std::regex modLine(R"(^\s*Mod (\d+) \| `(.*)`:\s*$)"), objLine(R"(^\s*Obj: `(.*)`:\s*$)"),
        streamLine(R"(^\s*debug stream: (\d+),)");
    std::smatch m;
    for (std::string line; std::getline(list, line);) {
        if (std::regex_match(line, m, modLine)) {
            modules.emplace_back();
            modules.back().name = m[2];
        }
        else if (std::regex_match(line, m, objLine) && !modules.empty()) modules.back().objectName = m[1];
        else if (std::regex_search(line, m, streamLine) && !modules.empty()) modules.back().stream = std::stoul(m[1]);
    }

    std::istringstream stats(RunTool("dump -sym-stats \"" + path + "\""));
    static const std::regex total(R"(^\s*Total:\s*[\d,]+ entries \(\s*([\d,]+) bytes\))");
    int current = -1;
    bool inChunks = false;
    for (std::string line; std::getline(stats, line);) {
        if (line.find("Summary |") != std::string::npos) break;
        if (std::regex_match(line, m, modLine)) {
            current = std::stoi(m[1]);
            inChunks = false;
        } else if (line.find("Chunks") != std::string::npos) {
            inChunks = true;
        } else if (current >= 0 && current < int(modules.size()) && std::regex_search(line, m, total)) {
            ToolModule& module = modules[current];
            module.hasStats = true;
            (inChunks ? module.subsectionBytes : module.symbolRecordBytes) = Number(m[1]);
        }
    }
    return modules;
}

std::map<uint32_t, uint64_t> ToolStreamSizes(const std::string& path) {
    std::map<uint32_t, uint64_t> sizes;
    std::istringstream text(RunTool("dump -streams \"" + path + "\""));
    static const std::regex streamLine(R"(^\s*Stream\s+(\d+) \(\s*(\d+) bytes\))");
    std::smatch m;
    for (std::string line; std::getline(text, line);)
        if (std::regex_search(line, m, streamLine)) sizes[std::stoul(m[1])] = std::stoull(m[2]);
    return sizes;
}

class PdbAgainstLlvm : public ::testing::TestWithParam<std::string> {};

TEST_P(PdbAgainstLlvm, StreamsAndModulesAgree) {
    const std::string path = GetParam();
    Bytes file = ReadFileBytes(path);
    if (ViewOf(file).StartsWith(kPdbMagic200)) GTEST_SKIP() << "the dumper reads no 2.00 container";
    MessageCapture messages;
    PdbRequest request;
    request.name = path;
    request.kind = kPdbKindGuid;
    ASSERT_EQ(OpenContainer(request, ViewOf(file), 1), 1);

    std::map<uint32_t, uint64_t> toolSizes = ToolStreamSizes(path);
    ASSERT_EQ(toolSizes.size(), request.directory.StreamCount());
    for (auto [index, size] : toolSizes) EXPECT_EQ(request.directory.streamSizes.at(index), size) << "stream " << index;

    std::optional<PdbStream> dbi = ReadStream(ViewOf(file), request, kPdbDbiStream);
    ASSERT_TRUE(dbi);
    std::optional<PdbDbiHeader> header = ReadDbiHeader(dbi->View());
    ASSERT_TRUE(header);
    std::vector<PdbModule> modules;
    ASSERT_TRUE(ReadModules(dbi->View().Sub(header->headerSize, header->moduleInfoSize), header->version, modules));

    std::vector<ToolModule> expected = ToolModules(path);
    ASSERT_EQ(modules.size(), expected.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        SCOPED_TRACE("module " + std::to_string(i) + " " + modules[i].name);
        EXPECT_EQ(modules[i].name, expected[i].name);
        EXPECT_EQ(modules[i].objectName, expected[i].objectName);
        EXPECT_EQ(modules[i].symbolStream, expected[i].stream);
        if (expected[i].stream == 0xFFFF) {
            // No debug stream (an object assembled without debug information).
            EXPECT_FALSE(expected[i].hasStats);
            EXPECT_EQ(modules[i].symbolBytes, 0u);
            EXPECT_EQ(modules[i].c13LineBytes, 0u);
            EXPECT_EQ(modules[i].lineBytes, 0u);
            continue;
        }
        ASSERT_TRUE(expected[i].hasStats);
        // The dumper counts the records; our count includes the stream's
        // leading signature word.
        EXPECT_EQ(modules[i].symbolBytes, expected[i].symbolRecordBytes + 4);
        // The dumper reports only the new-style line subsections; these
        // compilers write no old-style line block, whose count (the one the
        // loader reads) the dumper does not show.
        EXPECT_EQ(modules[i].c13LineBytes, expected[i].subsectionBytes);
        EXPECT_EQ(modules[i].lineBytes, 0u);
    }

    // The whole load hands the stage reader the type stream, the global
    // symbols and each module's records after the signature word.
    RecordingReader reader;
    PdbLoader loader(reader, "");
    PdbRequest load;
    load.name = path;
    load.kind = kPdbKindGuid;
    loader.ReadDatabase(ViewOf(file), load, -1);
    EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();

    auto stream = [&](uint32_t index) {
        Bytes bytes = ReadStream(ViewOf(file), request, index)->bytes;
        bytes.resize(request.directory.streamSizes[index]);
        return bytes;
    };
    Bytes types = stream(kPdbTypeStream);
    std::vector<RecordingReader::Call> expectedCalls = {
        RecordingReader::Types(0, &types),
        RecordingReader::Symbols("", 0, -1, stream(header->symbolRecordStream)),
    };
    for (const PdbModule& module : modules) {
        if (module.symbolBytes <= 4) continue;
        Bytes bytes = stream(module.symbolStream);
        bytes.resize(module.symbolBytes);
        expectedCalls.push_back(RecordingReader::Symbols(module.name, 4, -1, bytes));
    }
    ExpectSameCalls(reader.calls, expectedCalls);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).parent_path().filename().string() + "_" +
                       fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, PdbAgainstLlvm, ::testing::ValuesIn(PdbFiles()), TestName);

}  // namespace
