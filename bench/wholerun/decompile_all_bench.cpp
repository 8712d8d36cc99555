// decompile-all on the corpus programs, each copied into a temporary folder
// with its linker version set to 8.0 (so that the entry function is looked
// for): the load (image, analysis and debug information), the functions
// decompiled per second after the load, and the peak memory of the process.
// The programs are measured from the smallest to the largest; the cost per
// function shows whether it grows with the program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/decompile_command.h"
#include "decompiler/RunState.h"
#include "host/ui.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/Plugin.h"
#include "plugin/vBrenvik.h"
#include "standin/ui.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes 2 and 3 of the optional header hold the linker version.
void SetLinkerVersion(const fs::path& image, uint8_t major, uint8_t minor) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    char offset[4];
    file.seekg(0x3C);
    file.read(offset, 4);
    uint32_t pe = uint8_t(offset[0]) | uint8_t(offset[1]) << 8 | uint8_t(offset[2]) << 16 | uint32_t(uint8_t(offset[3])) << 24;
    file.seekp(pe + 24 + 2);
    file.put(char(major));
    file.put(char(minor));
}

void Measure(const fs::path& program, const fs::path& work) {
    fs::path folder = work / program.stem();
    fs::create_directories(folder);
    fs::path image = folder / program.filename();
    fs::copy_file(program, image, fs::copy_options::overwrite_existing);
    fs::path pdb = fs::path(program).replace_extension(".pdb");
    if (fs::exists(pdb)) fs::copy_file(pdb, folder / pdb.filename(), fs::copy_options::overwrite_existing);
    SetLinkerVersion(image, 8, 0);

    Clock::time_point start = Clock::now();
    if (OpenImageForCommand("decompile-all", image.string(), (folder / "out").string(), stderr) != 0) return;
    host::SetQuietOutput(true);
    gSingleFunctionMode = 0;
    CreateDriver();
    gDriver->LoadDebugInfo();
    Clock::time_point loaded = Clock::now();
    bool completed = DecompileAllCommand(nullptr);
    Clock::time_point done = Clock::now();
    int functions = gDriver->decompiledFunctions.Count() + gDriver->errorFunctions.Count();
    double run = Seconds(done - loaded);
    std::printf("%-28s %7ld bytes  load %7.3f s  run %7.3f s  %5d functions  %9.0f functions/s  %s  peak %ld KB\n",
                program.filename().c_str(), long(fs::file_size(program)), Seconds(loaded - start), run, functions,
                run > 0 ? functions / run : 0.0, completed ? "completed" : "stopped  ", PeakKilobytes());
    CloseImageAfterCommand();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpus = fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc";
    fs::path programs = fs::path(QUARNIX_TEST_DATA) / "programs";
    std::vector<fs::path> images;
    for (const fs::path& folder : {corpus, programs})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".exe") images.push_back(entry.path());
    if (argc > 1) images.assign(argv + 1, argv + argc);
    std::sort(images.begin(), images.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });

    fs::path work = fs::temp_directory_path() / ("quarnix_bench_all_" + std::to_string(getpid()));
    // Each program in a process of its own: the driver and the debug
    // information live for a process, and the peak memory is the program's.
    for (const fs::path& image : images) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            Measure(image, work);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    fs::remove_all(work);
    return 0;
}
