// Helpers of the debug-information root tests: a loaded image in a
// temporary folder (with its database beside it) and the LLVM PDB dumper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"

// Runs llvm-pdbutil-14 with `arguments`; answers what it printed.
std::string RunPdbUtil(const std::string& arguments);

// The images of the test programs and the Visual C++ corpus that have a PDB beside them.
std::vector<std::string> ImagesWithPdb();

// An image copied with its database into a fresh temporary folder, opened
// as the stand-in host's database, and loaded by a new root.
struct LoadedImage {
    std::string folder;
    std::string image;  // the copy
    std::string pdb;    // the copy of the database ("" when none)
    std::unique_ptr<vCVInfo> info;
    ~LoadedImage();
};

// Copies `imagePath` (and the file `pdbPath`, when given, under its own
// name) into a fresh folder and loads it. `pdbName` renames the copy of the
// database. With `outputRoot` (ending in a separator) the dump goes there.
std::unique_ptr<LoadedImage> LoadImageCopy(const std::string& imagePath, const std::string& pdbPath,
                                           const std::string& pdbName = "", const std::string& outputRoot = "");

std::string ReadText(const std::string& path);
