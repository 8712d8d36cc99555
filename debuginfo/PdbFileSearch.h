// Finding a program database on disk from the name an image (or a type-server
// map) recorded for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "debuginfo/MappedFile.h"
#include "debuginfo/PdbRequest.h"

// The path to open, tried in order: the recorded name as it is; the analysed
// file's folder joined with the recorded name's last component (split at
// either slash, since recorded names come from other systems); and, only when
// the request carries a second name, that name up to its first '.' followed
// by ".pdb". Empty when none applies.
std::string FindPdbPath(const PdbRequest& request, std::string_view analysedFilePath);

// The database file opened for reading, or none.
std::optional<MappedFile> OpenPdbFile(const PdbRequest& request, std::string_view analysedFilePath);
