// Registers that the code at a join reads: a value carried into code that
// is reached by a jump as well must appear under the register's name, since
// that code may be compiled once for every path into it, or repeated on
// each, and either way it must not carry one path's expression.
#pragma once

#include <cstdint>

class vFunction;

// Whether the value register index `r` takes at instruction `from` reaches,
// through a jump met before the register is written again, a join (a place
// more than one path leads to) whose code reads the register before writing
// it. Both scans are bounded; a call counts as a read of ecx and edx (the
// registers that carry arguments), a return as a read of eax.
bool ReachesJoinThatReads(const vFunction& function, int32_t from, int r);
