// Process-wide state of a decompilation run that the driver sets and the
// function pipeline reads: the output folders and the mode of the command.
#pragma once

#include <string>

struct OutputFolders {
    std::string databaseFolder;  // the database file's folder, with a trailing separator
    std::string root;            // output root, with a trailing separator
    std::string temp;            // root + "Temp" + separator
    std::string errorLogs;       // root + "ErrorLogs" + separator
};

extern OutputFolders gOutputFolders;

// 1 while the single-function command runs, 0 for the whole-program run.
extern int gSingleFunctionMode;

// Fixed on: logs of functions that went well are deleted in whole-program mode.
inline constexpr bool kDeleteTemporaryFiles = true;
