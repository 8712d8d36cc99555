// The try/catch structure of a function: where the emulated state is saved
// for the catch blocks, the catch blocks themselves and where the code after
// them resumes. Rebuilt at every node-creation iteration.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct CatchInfo {
    // The save point whose state every catch block and the continuation start from.
    int32_t tryPoint = 0;
    // The first instruction after the last catch block.
    int32_t resumeAt = 0;
    // Per catch block, in handler order: its first instruction and its return.
    std::vector<std::pair<int32_t, int32_t>> catches;
};
