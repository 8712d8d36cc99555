// The analysis an interactive disassembler would have done on the image
// before the decompiler runs: the database (segments, bytes), its names, its
// functions with their code and jump tables, cross-references, and the
// database information (`inf`, database path, input file).
//
// Functions come from these seeds, in this order: the procedures of the
// program database inside code segments (start and length as recorded),
// public symbols inside code segments, exports, the entry point, and then the
// direct call targets met while exploring. Names are given before the
// functions: public names, procedure names, import slots, exports; function
// starts left without a name become "sub_" + address.
#pragma once

#include <string>
#include <vector>

namespace host {

struct AnalysisOptions {
    std::string imagePath;
    std::string outputFolder;  // empty: the output root is beside the image
};

struct AnalysisReport {
    std::string pdbPath;  // the program database read, empty when none
    // What the user should know, one line each: no PDB, a PDB that does not
    // match or is damaged, a damaged section table.
    std::vector<std::string> notes;
};

// Opens the image as the current database and analyses it. False with a
// one-line `*error` when the image cannot be read; a program database that
// cannot be read is noted and the image analysed without it.
bool AnalyseImage(const AnalysisOptions& options, AnalysisReport* report, std::string* error);

// Closes the current database and forgets everything the analysis made.
void CloseAnalysis();

}  // namespace host
