/*
 * Makes a fresh temporary folder, copies a test image and any .pdb beside it into it, runs the
 * host analysis with output under "out", and then loads the debug information. ok_ becomes true
 * only when that load succeeds, and error_ records the first step that failed. The destructor
 * clears the name caches, drops the debug information, closes the analysis and deletes the folder.
 */
#include "tests/names/AnalysedProgram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "names/CppName.h"
#include "standin/analysis.h"
#include "standin/names.h"
#include "tests/common/TestImages.h"

namespace fs = std::filesystem;

namespace namestest {

AnalysedProgram::AnalysedProgram(const std::string& image) {
    std::string pattern = (fs::temp_directory_path() / "quarnix_names_XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created folder's path.
    if (!mkdtemp(pattern.data())) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    fs::path source = fs::path(QUARNIX_TEST_DATA) / image;
    fs::path copy = fs::path(folder_) / source.filename();
    fs::copy_file(source, copy);
    fs::path pdb = source;
    pdb.replace_extension(".pdb");
    if (fs::exists(pdb)) fs::copy_file(pdb, fs::path(folder_) / pdb.filename());

    host::AnalysisOptions options{copy.string(), (fs::path(folder_) / "out").string()};
    host::AnalysisReport report;
    // On failure AnalyseImage fills error_, and ok_ stays false.
    if (!host::AnalyseImage(options, &report, &error_)) return;
    info_ = std::make_unique<vCVInfo>();
    info_->Load();
    ClearCppNameCaches();  // as the driver does after every load
    ok_ = info_->IsLoaded();
    if (!ok_) error_ = "the debug information did not load";
}

AnalysedProgram::~AnalysedProgram() {
    ClearCppNameCaches();
    info_.reset();
    host::CloseAnalysis();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

uint32_t AnalysedProgram::Address(const std::string& hostName) { return host::get_name_ea(0, hostName.c_str()); }

std::vector<std::string> AllImages() { return test_images::List(false); }

}  // namespace namestest
