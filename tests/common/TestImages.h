// The programs of the test data that tests run over: every .exe and .dll of
// the Visual C++ corpus and of our own test programs.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test_images {

// Paths relative to the test data folder ("programs/shapes.exe"), sorted;
// with `withPdbOnly`, only images whose PDB lies beside them.
inline std::vector<std::string> List(bool withPdbOnly) {
    namespace fs = std::filesystem;
    std::vector<std::string> images;
    for (const char* folder : {"corpus/msvc", "programs"}) {
        fs::path root = fs::path(QUARNIX_TEST_DATA) / folder;
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::directory_iterator(root)) {
            std::string extension = entry.path().extension().string();
            if (extension != ".exe" && extension != ".dll") continue;
            fs::path pdb = entry.path();
            pdb.replace_extension(".pdb");
            if (withPdbOnly && !fs::exists(pdb)) continue;
            images.push_back(std::string(folder) + "/" + entry.path().filename().string());
        }
    }
    std::sort(images.begin(), images.end());
    return images;
}

}  // namespace test_images
