// Base names of the files made for the analysed program's functions and
// modules (.log, .cpp and .h files). They come from the program's symbols, so
// besides the readable rules they are made safe: nothing in a name can lead a
// file out of the output folder.
#pragma once

#include <string>
#include <string_view>

// The base name for a function's full name, before the uniqueness rule.
std::string FileBaseFromName(std::string_view fullName);

// Function files (in the Temp folder) and module files (in the output root)
// lie in different folders, so each kind keeps its own set of used names.
enum class FileBaseKind { kFunction, kModule };

// Makes `base` unique among the names of its kind used in this load ("X",
// "X_0", "X_1", ...) and records the chosen one.
std::string ReserveFileBase(const std::string& base, FileBaseKind kind = FileBaseKind::kFunction);

// Forgets the used names of both kinds (a whole-program run starts afresh).
void ClearUsedFileBases();
