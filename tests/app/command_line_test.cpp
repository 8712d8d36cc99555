// Faults a user meets on the command line: each gets one line on standard
// error naming what is wrong, and an exit status that tells work done (0),
// work not done (1) and a command refused before any work (2).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/common/FileBytes.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMsvc = fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc";
const fs::path kPrograms = fs::path(QUARNIX_TEST_DATA) / "programs";
const fs::path kGolden = fs::path(QUARNIX_TEST_DATA) / "golden";

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

using test_files::ReadFile;

// A 32-bit field of the image's headers, by its offset in the optional header
// or in a section's header.
class ImageBytes {
public:
    explicit ImageBytes(const fs::path& path) : file_(path) {
        optional_ = file_.U32(0x3C) + 24;
        sections_ = optional_ + (file_.U32(file_.U32(0x3C) + 20) & 0xFFFF);
    }
    void SetOptional(uint32_t offset, uint32_t value) { file_.Put(optional_ + offset, value); }
    void SetSection(uint32_t index, uint32_t offset, uint32_t value) { file_.Put(sections_ + 40 * index + offset, value); }
    // The major and minor linker version (bytes 2 and 3 of the optional header).
    void SetLinkerVersion(uint8_t major, uint8_t minor) {
        uint32_t word = file_.U32(optional_);
        file_.Put(optional_, (word & 0xFFFFu) | uint32_t(major) << 16 | uint32_t(minor) << 24);
    }
    void Write(const fs::path& path) const { file_.Write(path); }

private:
    test_files::FileBytes file_;
    uint64_t optional_ = 0;
    uint64_t sections_ = 0;
};

// Optional header: entry point, size of the image. Section header: virtual address.
constexpr uint32_t kEntryPoint = 16, kSizeOfImage = 56, kVirtualAddress = 12;

class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quarnix_command_line_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(kMsvc / "SimplePDB.exe", dir_ / "SimplePDB.exe");
        fs::copy_file(kMsvc / "SimplePDB.pdb", dir_ / "SimplePDB.pdb");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs quarnix; "$DIR" in an argument stands for the test's folder.
    Result Run(const std::vector<std::string>& arguments) {
        std::string command = Quote(QUARNIX_PROGRAM);
        for (std::string argument : arguments) {
            if (argument.rfind("$DIR", 0) == 0) argument = dir_.string() + argument.substr(4);
            command += " " + Quote(argument);
        }
        command += " >" + Quote((dir_ / "stdout").string()) + " 2>" + Quote((dir_ / "stderr").string());
        int raw = std::system(command.c_str());
        Result result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = ReadFile(dir_ / "stdout");
        result.err = ReadFile(dir_ / "stderr");
        return result;
    }

    fs::path dir_;
};

struct Case {
    std::string name;
    std::function<void(const fs::path& dir)> prepare;  // damages the copy of SimplePDB.exe, makes folders
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> messages;  // each a line, or part of one, on standard error
    bool quietOutput = false;           // nothing on standard output
};

void PatchImage(const fs::path& dir, const std::function<void(ImageBytes&)>& patch) {
    ImageBytes image(dir / "SimplePDB.exe");
    patch(image);
    image.Write(dir / "SimplePDB.exe");
}

void Nothing(const fs::path&) {}

TEST_F(CommandLine, FaultsGetOneLineAndTheirExitStatus) {
    const std::string image = "$DIR/SimplePDB.exe";
    const std::vector<Case> cases = {
        // A damaged section table.
        {"code moved out of the image",
         [](const fs::path& dir) { PatchImage(dir, [](ImageBytes& i) { i.SetSection(0, kVirtualAddress, 0x10000); }); },
         {"functions", image},
         1,
         {"the entry point 0x00401290 lies in no section\n",
          "section 1 (.text) at 0x00410000..0x00411000 runs past the end of the image at 0x00406000\n",
          "procedures of the program database lie in no section\n", "no function found in "},
         true},
        {"entry point outside the sections",
         [](const fs::path& dir) { PatchImage(dir, [](ImageBytes& i) { i.SetOptional(kEntryPoint, 0x9000); }); },
         {"functions", image},
         0,
         {"the entry point 0x00409000 lies in no section\n"}},
        {"section beyond the image's end",
         [](const fs::path& dir) { PatchImage(dir, [](ImageBytes& i) { i.SetOptional(kSizeOfImage, 0x5000); }); },
         {"functions", image},
         0,
         {"section 5 (.reloc) at 0x00405000..0x00406000 runs past the end of the image at 0x00405000\n"}},
        {"overlapping sections",
         [](const fs::path& dir) { PatchImage(dir, [](ImageBytes& i) { i.SetSection(1, kVirtualAddress, 0x1000); }); },
         {"functions", image},
         2,
         {"Sections 1 (.text) and 2 (.rdata) overlap\n"},
         true},
        // Output that cannot be written.
        {"output folder beyond reach", Nothing, {"decompile", image, "--at", "0x401000", "--out", "/proc/x"}, 2,
         {"quarnix decompile: cannot create the output folder /proc/x/: "}, true},
        {"output folder is a file", [](const fs::path& dir) { std::ofstream(dir / "taken"); },
         {"decompile-all", image, "--out", "$DIR/taken"}, 2,
         {"cannot create the output folder $DIR/taken/: it exists and is not a folder\n"}, true},
        {"output folder is a device", Nothing, {"decompile", image, "--at", "0x401000", "--out", "/dev/null"}, 2,
         {"cannot create the output folder /dev/null/: it exists and is not a folder\n"}, true},
        {"a file midway cannot be written",
         [](const fs::path& dir) { fs::create_directories(dir / "out" / "Temp" / "SomeCoolFunction.cpp"); },
         {"decompile", image, "--at", "0x401000", "--out", "$DIR/out"}, 1,
         {"quarnix decompile: cannot write " + std::string("$DIR/out/Temp/SomeCoolFunction.cpp: Is a directory")}},
        // Small faults.
        {"a directory as the image", Nothing, {"functions", "$DIR"}, 2, {"is a directory\n"}, true},
        {"no function at 0", Nothing, {"decompile", image, "--at", "0", "--out", "$DIR/out"}, 1,
         {"quarnix decompile: no function is at 0x00000000\n"}},
        {"no function at 0xFFFFFFFF", Nothing, {"decompile", image, "--at", "0xFFFFFFFF", "--out", "$DIR/out"}, 1,
         {"quarnix decompile: no function is at 0xFFFFFFFF\n"}},
        {"a blank inside an address", Nothing, {"decompile", image, "--at", "0x 401000"}, 2,
         {"quarnix decompile: '0x 401000' is not an address\n"}, true},
        {"decompile without a target", Nothing, {"decompile", image}, 2, {"Usage: quarnix decompile "}, true},
        {"decompile without arguments", Nothing, {"decompile"}, 2, {"Usage: quarnix decompile "}, true},
        {"no command", Nothing, {}, 2, {"Usage: quarnix COMMAND"}, true},
        // The whole program: only executables of the linkers with entry name sets.
        {"decompile-all of a linker 12 program", Nothing, {"decompile-all", image, "--out", "$DIR/out"}, 1,
         {"Error: Can't locate main function!\n", "quarnix decompile-all: stopped; files in $DIR/out/\n"}, true},
        {"decompile-all of a library",
         [](const fs::path& dir) {
             for (const char* file : {"xframe_eh_dll.dll", "xframe_eh_dll.pdb"}) fs::copy_file(kMsvc / file, dir / file);
         },
         {"decompile-all", "$DIR/xframe_eh_dll.dll", "--out", "$DIR/out"}, 1,
         {"Error: Is not a executable file!\n"}, true},
        {"decompile-all without an image", Nothing, {"decompile-all"}, 2, {"Usage: quarnix decompile-all "}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare(dir_);
        Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        for (std::string message : c.messages) {
            if (message.find("$DIR") != std::string::npos) message.replace(message.find("$DIR"), 4, dir_.string());
            EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        }
        if (c.quietOutput) {
            EXPECT_EQ(result.out, "");
        }
    }
}

// The C++ text is the product: it alone goes to standard output, the same
// bytes as the .cpp file; the output window's messages go to standard error.
TEST_F(CommandLine, DecompiledTextAloneOnStandardOutput) {
    Result result = Run({"decompile", "$DIR/SimplePDB.exe", "--name", "main", "--out", "$DIR/out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, ReadFile(dir_ / "out" / "Temp" / "main.cpp"));
    EXPECT_EQ(result.out.rfind("int main(", 0), 0u) << result.out;
    EXPECT_EQ(result.out.find("Info:"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("----"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("Info:  Loading debug info..."), std::string::npos) << result.err;

    // --quiet keeps the product and drops the information lines.
    Result quiet = Run({"decompile", "$DIR/SimplePDB.exe", "--name", "main", "--out", "$DIR/out", "--quiet"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, result.out);
    EXPECT_EQ(quiet.err.find("Info:"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("----"), std::string::npos) << quiet.err;
}

// A copy of SimplePDB.exe marked as linked by the linker of Visual Studio
// 2005 runs to the end: the driver log, moved into ErrorLogs, closes with
// the statistics and the end mark; the command says where the files are.
TEST_F(CommandLine, DecompileAllRunsToTheEndOnALinker8Program) {
    PatchImage(dir_, [](ImageBytes& image) { image.SetLinkerVersion(8, 0); });
    Result result = Run({"decompile-all", "$DIR/SimplePDB.exe", "--out", "$DIR/out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const fs::path out = dir_ / "out";
    EXPECT_FALSE(fs::exists(out / "Quarnix.log"));
    EXPECT_TRUE(fs::exists(out / "ErrorLogs" / "AllModules.log"));
    std::string log = ReadFile(out / "ErrorLogs" / "Quarnix.log");
    size_t last = log.rfind("---------- Statistic ----------");
    ASSERT_NE(last, std::string::npos) << log;
    std::string tail = log.substr(last);
    size_t at = 0;
    for (const char* line : {"Decompiled functions - 2\n", "Error in functions   - 0\n", "Created .cpp files   - 1\n",
                             "Created .h files     - 0\n", "Info:  \t++ DONE ++\n"}) {
        size_t found = tail.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << tail;
        if (found != std::string::npos) at = found;
    }
    EXPECT_TRUE(tail.ends_with("Info:  \t++ DONE ++\n")) << tail;
    // The one module of the program's own code holds both functions.
    std::string mainCpp = ReadFile(out / "main.cpp");
    EXPECT_EQ(mainCpp.rfind("\n// Generated by Quarnix v2.02 beta\n\n", 0), 0u) << mainCpp;
    size_t someCool = mainCpp.find("void SomeCoolFunction()\n{\n\tprintf(\"Hello World\\n\");\n}\n");
    size_t main = mainCpp.find("int main()\n{\n\tSomeCoolFunction();\n\treturn 0;\n}\n");
    EXPECT_NE(someCool, std::string::npos) << mainCpp;
    EXPECT_NE(main, std::string::npos) << mainCpp;
    EXPECT_LT(someCool, main) << mainCpp;
    EXPECT_NE(result.err.find("quarnix decompile-all: done; files in " + out.string() + "/\n"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("  decompiled functions 2, error functions 0"), std::string::npos) << result.err;
    // Off a terminal the progress is one line per module.
    EXPECT_NE(result.err.find("quarnix decompile-all: module 1 of "), std::string::npos) << result.err;
}

// Every file below `root`, by its path relative to it.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

// The modules program (three modules, linker 8.0) runs to the end: one .cpp
// per module of the program's own code, laid out as banner, globals (with
// their initial values), an empty line and the functions in address order;
// one header with the structure before the class that holds it; the logs in
// ErrorLogs and the debug-information dump in the output root. Nothing
// appears beside the image.
TEST_F(CommandLine, DecompileAllWritesOneFilePerModule) {
    for (const char* file : {"modules.exe", "modules.pdb"}) fs::copy_file(kPrograms / file, dir_ / file);
    std::set<std::string> before = FilesBelow(dir_);
    Result result = Run({"decompile-all", "$DIR/modules.exe", "--out", "$DIR/out"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path out = dir_ / "out";
    EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"counter.cpp", "geometry.cpp", "main.cpp", "geometry.h",
                                                      "modules.map", "ErrorLogs/AllConstants.log",
                                                      "ErrorLogs/AllModules.log", "ErrorLogs/Quarnix.log"}));
    std::set<std::string> beside = FilesBelow(dir_);
    std::erase_if(beside, [](const std::string& file) { return file.starts_with("out/"); });
    before.insert({"stdout", "stderr"});
    EXPECT_EQ(beside, before);

    struct Module {
        const char* file;
        const char* globals;                 // the declarations after the banner, then the empty line
        std::vector<const char*> functions;  // first lines, in address order
    };
    const char* banner = "\n// Generated by Quarnix v2.02 beta\n\n";
    const std::vector<Module> modules = {
        {"counter.cpp", "int gLimit = 100;\nint gCount;\n\n", {"int Bump(int step)\n{\n", "void ResetCount()\n{\n"}},
        {"geometry.cpp",
         "Point gLast;\n\n",
         {"int ManhattanLength(int x, int y)\n{\n", "Tracker::Tracker(int x, int y)\n{\n",
          "void Tracker::MoveTo(int x, int y)\n{\n", "int Tracker::Distance()\n{\n", "int Tracker::Steps()\n{\n"}},
        // gOrigin lies in geometry.obj's data, but only main's code reads it.
        // The local object is declared by its construction.
        {"main.cpp",
         "Point gOrigin = { 3, 4 };\nint gRuns = 2;\nint gResult;\n\n",
         {"int main()\n{\n\tTracker tracker(gOrigin.x, gOrigin.y);\n\ttracker.MoveTo(gRuns, 5);\n"}},
    };
    for (const Module& module : modules) {
        SCOPED_TRACE(module.file);
        std::string text = ReadFile(out / module.file);
        ASSERT_TRUE(text.starts_with(std::string(banner) + module.globals)) << text;
        // The first function follows the empty line; each next one starts a
        // line after the one before.
        size_t at = std::string(banner).size() + std::string(module.globals).size();
        EXPECT_EQ(text.find(module.functions.front(), at), at) << text;
        for (const char* function : module.functions) {
            size_t found = text.find(function, at);
            ASSERT_NE(found, std::string::npos) << function << "\n" << text;
            EXPECT_EQ(text[found - 1], '\n') << function;
            at = found + 1;
        }
        EXPECT_TRUE(text.ends_with("}\n\n")) << text;
    }

    std::string header = ReadFile(out / "geometry.h");
    EXPECT_LT(header.find("struct Point\n"), header.find("class Tracker\n")) << header;
    EXPECT_EQ(header, ReadFile(kGolden / "modules" / "geometry.h"));

    std::string log = ReadFile(out / "ErrorLogs" / "Quarnix.log");
    EXPECT_TRUE(log.ends_with("Info:  ---------- Statistic ----------\n"
                              "Info:  Decompiled functions - 8\n"
                              "Info:  Error in functions   - 0\n"
                              "Info:  Created .cpp files   - 3\n"
                              "Info:  Created .h files     - 1\n"
                              "Info:  \n\n"
                              "Info:  \t++ DONE ++\n"))
        << log;
    EXPECT_NE(ReadFile(out / "ErrorLogs" / "AllModules.log").find("/quarnix/tests/programs/modules/geometry.obj (1)"),
              std::string::npos);
}

}  // namespace

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

// xframe_eh_exe patched to linker 8.0: functions that only the module compile
// decompiles, and that fail, are error functions like those of the walk; the
// statistics count every function whose body says it failed, and each keeps
// its log in ErrorLogs.
TEST_F(CommandLine, DecompileAllCountsEveryFailedFunction) {
    for (const char* file : {"xframe_eh_exe.exe", "xframe_eh_exe.pdb"}) {
        fs::copy_file(kMsvc / file, dir_ / file);
        fs::permissions(dir_ / file, fs::perms::owner_write, fs::perm_options::add);
    }
    ImageBytes image(dir_ / "xframe_eh_exe.exe");
    image.SetLinkerVersion(8, 0);
    image.Write(dir_ / "xframe_eh_exe.exe");
    Result result = Run({"decompile-all", "$DIR/xframe_eh_exe.exe", "--out", "$DIR/out"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path out = dir_ / "out";
    size_t failedBodies = 0;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".cpp")
            failedBodies += CountOf(ReadFile(entry.path()), "// Error in function, see log file.");
    ASSERT_GT(failedBodies, 0u);
    std::string log = ReadFile(out / "ErrorLogs" / "Quarnix.log");
    std::string statistics = log.substr(log.rfind("---------- Statistic ----------"));
    EXPECT_NE(statistics.find("Error in functions   - " + std::to_string(failedBodies) + "\n"), std::string::npos)
        << statistics;
    size_t keptLogs = 0;
    for (const auto& entry : fs::directory_iterator(out / "ErrorLogs"))
        keptLogs += entry.path().extension() == ".log";
    // Besides AllModules, AllConstants, the driver log and the logs of modules
    // that reported something.
    EXPECT_GE(keptLogs, failedBodies + 3);
}

// The larger corpus programs patched to linker 8.0 run without a crash or a
// sanitizer report and end with their counts, whether their entry function
// decompiles (the run completes) or not (the run stops after it).
TEST_F(CommandLine, DecompileAllEndsWithCountsOnTheCorpus) {
    for (const char* program : {"xcpt4", "nested_collided", "xframe_eh_exe"}) {
        SCOPED_TRACE(program);
        for (const char* extension : {".exe", ".pdb"}) {
            fs::path file = dir_ / (std::string(program) + extension);
            fs::copy_file(kMsvc / file.filename(), file);
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        }
        ImageBytes image(dir_ / (std::string(program) + ".exe"));
        image.SetLinkerVersion(8, 0);
        image.Write(dir_ / (std::string(program) + ".exe"));
        const std::string base = "$DIR/" + std::string(program);
        Result result = Run({"decompile-all", base + ".exe", "--out", base});
        EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status << "\n" << result.err;
        EXPECT_NE(result.err.find("  decompiled functions "), std::string::npos) << result.err;
    }
}
