// `quarnix functions IMAGE [--out DIR]`: analyses the image as the stand-in
// host does and prints its function table, one line per function: start,
// end (exclusive), name and demangled name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs the command on its arguments (those after "functions"). Answers the
// exit status: 0 done, 1 when the image holds no function, 2 for a usage
// error or an image that cannot be read (the reason goes to `err`).
int RunFunctionsCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
