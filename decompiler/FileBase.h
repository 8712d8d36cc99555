// Base names of a function's files (its .log and .cpp in the Temp folder).
// They come from the analysed program's symbols, so besides the readable
// rules they are made safe: nothing in a name can lead a file out of the
// output folder.
#pragma once

#include <string>
#include <string_view>

// The base name for a function's full name, before the uniqueness rule.
std::string FileBaseFromName(std::string_view fullName);

// Makes `base` unique among the names used in this load ("X", "X_0", "X_1",
// ...) and records the chosen one.
std::string ReserveFileBase(const std::string& base);

// Forgets the used names (a whole-program run starts afresh).
void ClearUsedFileBases();
