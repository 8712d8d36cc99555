// The jump map of a function: one record per instruction plus a last record
// that stands for every target outside the function. It tells, for each
// instruction, which instructions transfer control to it, where its own jump
// goes, and where the emulated state must be saved and restored so that a
// block reached only by jumps starts from the state of its jump.
#pragma once

#include <cstdint>
#include <vector>

#include "ir/Instruction.h"
#include "support/Array.h"

enum JumpKind : int32_t {
    kJumpOrdinary = 0,
    kJumpSavePoint = 1,     // the state is saved here before the jump is traced
    kJumpRestorePoint = 2,  // a block start reached only by jumps: the state is restored here
};

struct JumpRecord {
    bool hasSources = false;  // `sources` was created by a first jump here
    Array<int32_t> sources;  // instructions that transfer control here
    int32_t target = -1;      // index of this jump's target, -1 outside the function
    int32_t kind = kJumpOrdinary;
    int32_t saves = 0;        // at a save point: how many restore points depend on it
    int32_t added = 0;        // made by switch identification for a table target
};

// Builds the map for `instructions` (in address order): count + 1 records.
std::vector<JumpRecord> BuildJumpMap(const std::vector<Instruction>& instructions);

// Whether some instruction from `a` to `b` (both included) is a restore point.
bool HasRestorePoint(const std::vector<JumpRecord>& map, int32_t a, int32_t b);

// Index of the instruction starting at `address`, or -1.
int32_t InstructionIndexAt(const std::vector<Instruction>& instructions, uint32_t address);
