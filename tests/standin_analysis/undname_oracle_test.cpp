// Every public name of every program database of the test data demangles as
// llvm-undname does, after the rewrite into the system undecorator's form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "standin/demangler.h"
#include "standin/pdb_reader.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> TestDatabases() {
    std::vector<fs::path> pdbs;
    for (const char* folder : {"corpus/msvc", "programs"}) {
        fs::path dir = fs::path(QUARNIX_TEST_DATA) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".pdb") pdbs.push_back(entry.path());
    }
    return pdbs;
}

// Runs the tool once on all names (one a line on its input). It echoes each
// name, then prints the demangled text when it succeeds, then a blank line.
std::map<std::string, std::string> RunUndname(const std::vector<std::string>& names) {
    fs::path input = fs::temp_directory_path() / ("quarnix_undname_" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(input);
        for (const auto& name : names) out << name << '\n';
    }
    std::string command = std::string(QUARNIX_LLVM_UNDNAME) + " < " + input.string() + " 2>/dev/null";
    std::map<std::string, std::string> result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::vector<std::string> lines;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    fs::remove(input);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& name = lines[i];
        if (i + 1 < lines.size() && !lines[i + 1].empty()) {
            result[name] = lines[i + 1];
            i += 2;  // result and blank line
        } else {
            i += 1;  // blank line only: not demangled
        }
    }
    return result;
}

TEST(UndnameOracle, EveryPublicNameDemanglesLikeTheTool) {
    if (std::string(QUARNIX_LLVM_UNDNAME).empty() || !fs::exists(QUARNIX_LLVM_UNDNAME))
        GTEST_SKIP() << "llvm-undname-14 is not installed (scripts/setup.sh installs it)";
    std::vector<std::string> names;
    for (const fs::path& pdbPath : TestDatabases()) {
        std::string error;
        auto pdb = host::ReadPdb(pdbPath.string(), error);
        ASSERT_TRUE(pdb) << error;
        for (const auto& pub : pdb->publics) names.push_back(pub.name);
    }
    ASSERT_GT(names.size(), 100u);

    // The tool does not take the import prefix; it is asked about the rest.
    static constexpr std::string_view kImport = "__imp_";
    std::vector<std::string> asked;
    for (const auto& name : names)
        asked.push_back(text::StartsWith(name, kImport) ? name.substr(kImport.size()) : name);
    auto tool = RunUndname(asked);
    ASSERT_FALSE(tool.empty());

    int decorated = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        auto found = tool.find(asked[i]);
        std::string expected = name;
        if (found != tool.end() && asked[i][0] == '?') {
            expected = host::NormaliseUndecoratedText(asked[i], found->second);
            if (asked[i] != name) expected = "__declspec(dllimport) " + expected;
            ++decorated;
        }
        EXPECT_EQ(host::DemangleOrKeep(name), expected) << name;
    }
    EXPECT_GT(decorated, 50);
}

}  // namespace
