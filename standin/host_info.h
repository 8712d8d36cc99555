// Setting the stand-in's database information from the command line, and
// the plug-ins it loads.
//
// The analysed image stands for the host's database: the database path is the
// image path (with ".idb" appended when the file name has no extension), so
// the decompiler's output root, the database path without its extension, is
// a folder beside the image named after it. `--out DIR` on the command line
// makes the database path DIR + ".idb", that is, the output root DIR.
#pragma once

#include <string>

#include "host/host_info.h"

namespace host {

// Sets the database from the analysed image's path and, when not empty, the
// output folder chosen by the user.
void SetDatabase(const std::string& imagePath, const std::string& outputFolder);

// Database path for an image path and an optional output folder (the rule
// described at the top).
std::string DatabasePathFor(const std::string& imagePath, const std::string& outputFolder);

// Loads a plug-in: get_plugins lists it from now on with the name its
// descriptor wants (a plug-in loaded again only takes the new name).
void LoadPlugin(const std::string& path, const std::string& wantedName);

}  // namespace host
