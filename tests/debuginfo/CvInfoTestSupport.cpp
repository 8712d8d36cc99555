/*
 * Runs the LLVM PDB dumper and collects what it prints, lists the test images that carry a PDB,
 * and loads a copied image with its database in a fresh folder for the debug-information tests.
 * LoadImageCopy opens the copy as the host database and loads a new vCVInfo root into it.
 * Destroying a LoadedImage frees that root first, then closes the database and deletes the folder.
 */
#include "tests/debuginfo/CvInfoTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "standin/database.h"
#include "standin/host_info.h"
#include "tests/common/TestImages.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace fs = std::filesystem;

std::string RunPdbUtil(const std::string& arguments) {
    // With 2>&1, error messages land in the output too, so a failing run still answers text.
    std::string command = "llvm-pdbutil-14 " + arguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[8192];
        // Reads until fread answers 0; a failed popen leaves the output empty.
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::vector<std::string> ImagesWithPdb() {
    std::vector<std::string> images;
    for (const std::string& image : test_images::List(true)) images.push_back(std::string(QUARNIX_TEST_DATA) + "/" + image);
    return images;
}

LoadedImage::~LoadedImage() {
    // The root goes before the database closes; errors while removing the folder are only kept in
    // error.
    info.reset();
    host::CloseDatabase();
    std::error_code error;
    fs::remove_all(folder, error);
}

std::unique_ptr<LoadedImage> LoadImageCopy(const std::string& imagePath, const std::string& pdbPath,
                                           const std::string& pdbName, const std::string& outputRoot) {
    auto loaded = std::make_unique<LoadedImage>();
    loaded->folder = MakeTempFolder();
    loaded->image = loaded->folder + "/" + fs::path(imagePath).filename().string();
    fs::copy_file(imagePath, loaded->image);
    if (!pdbPath.empty()) {
        // An empty pdbName keeps the database file's own name.
        loaded->pdb = loaded->folder + "/" + (pdbName.empty() ? fs::path(pdbPath).filename().string() : pdbName);
        fs::copy_file(pdbPath, loaded->pdb);
    }
    host::SetDatabase(loaded->image, "");
    std::string error;
    host::OpenDatabase(loaded->image.c_str(), &error);
    loaded->info = std::make_unique<vCVInfo>();
    loaded->info->SetOutputRoot(outputRoot);
    loaded->info->Load();
    return loaded;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
