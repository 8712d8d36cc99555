// quarnix probe IMAGE [--out DIR] [--all]: an undocumented command for the
// corpus report. It decompiles, in one process, every procedure of the
// program database in ".text" (with --all every function there) and prints
// one tab-separated line per function:
//   F, start, PDB procedure, in user code, uses fs:, reached the "000" dump,
//   node creation succeeded (the "blk" dump), its instruction kinds ("itype:mnemonic:count:traced,..."), the first error line
//   ("-" when none), the host's name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// 0 when the image was opened (whatever the functions gave), else as decompile.
int RunProbeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
