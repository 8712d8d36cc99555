// Queries on the register histories the node-building trace leaves in the
// register file (`RegisterFile::history`): per register index, the pairs
// (access state, instruction index) in instruction order. A register is
// given by number (any width) and reduced to its index.
#pragma once

#include <cstdint>
#include <vector>

#include "ir/Instruction.h"

// The instruction that consumes a call's result: after the pairs at
// instruction `from` (the call), up to instruction `to`, the first read by a
// `mov` or `lea`. A set ends the search. `used` tells whether the register
// was read or built in between. -1 when nothing is found.
int32_t FindResultConsumer(const std::vector<Instruction>& instructions, int32_t from, int32_t to, int32_t reg,
                           bool* used);

// Whether the value the register holds at `from` is read (or built on)
// twice, or once with `once`, before it is set again; pairs at `from` do not
// count and neither do pairs beyond `limit` (no limit when -1).
bool IsReadTwice(int32_t from, int32_t limit, int32_t reg, bool once);
