// Switch identification: an indirect jump through a table of code addresses
// becomes a HARD_SWITCH node whose cases are the table's targets.
#pragma once

#include <cstdint>

#include "host/insn.h"

class vFunction;

// Called while the nodes are built for a jump through memory with an index
// (the current instruction); `operand` is its memory operand. 1 when a
// HARD_SWITCH node was appended, 0 otherwise.
int IdentifySwitch(vFunction& function, const host::op_t& operand);

// Registers `to` as a target of the jump at `from` (a table jump): the
// target gains the source and becomes a restore point when it was none, the
// jump a save point; the emulated state is saved once.
void AddJump(vFunction& function, int32_t from, int32_t to);
