// Loading a program database: find and map the file, open its container, and
// hand the type stream, the global symbols and every module's symbols and
// line information to the stage reader. Type servers named by the database
// are loaded first, each into its own type table.
#pragma once

#include <string>

#include "debuginfo/PdbRequest.h"
#include "debuginfo/PdbStageReader.h"
#include "support/ByteView.h"

class PdbLoader {
public:
    // `analysedFilePath` is the analysed image's path; a database recorded
    // with a build machine's path is looked for in its folder.
    PdbLoader(PdbStageReader& reader, std::string analysedFilePath);

    // Loads the database of `request` into type table `tableIndex` (-1 for
    // the main database, which also loads its type servers). Answers 1 when
    // the file was found and mapped, 0 otherwise.
    int LoadPdb(PdbRequest& request, int tableIndex);

    // The stages of LoadPdb on a database already in memory.
    void ReadDatabase(ByteView file, PdbRequest& request, int tableIndex);

private:
    PdbStageReader& reader_;
    std::string analysedFilePath_;
};
