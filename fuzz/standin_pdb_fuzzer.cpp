// libFuzzer target of the stand-in host's program database reading: every
// input is written as the database beside a copy of the image it was made
// for (SimplePDB.exe of the corpus) and the image is analysed, so that the
// whole load runs: the stream directory check, LLVM's readers of the
// information, debug information, symbol record and module streams, and the
// use of the procedures and public symbols found.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/SilenceMessages.h"
#include "standin/analysis.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process holding the image; the input becomes its
// database. The path is never destroyed, so that it can still be removed
// when the process exits.
const fs::path& Folder() {
    static const fs::path* folder = [] {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* made = new fs::path(base / ("quarnix_fuzz_standin_pdb_" + std::to_string(getpid())));
        fs::create_directories(*made);
        fs::copy_file(QUARNIX_FUZZ_IMAGE, *made / "SimplePDB.exe", fs::copy_options::overwrite_existing);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Folder(), ec);
        });
        return made;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessagesOnce();
    const fs::path& folder = Folder();
    std::ofstream(folder / "SimplePDB.pdb", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    host::AnalysisOptions options;
    options.imagePath = (folder / "SimplePDB.exe").string();
    host::AnalysisReport report;
    std::string error;
    if (!host::AnalyseImage(options, &report, &error)) __builtin_trap();  // the image itself is sound
    host::CloseAnalysis();
    return 0;
}
