// Jump thunks: a `jmp` that stands in for the function it jumps to (an
// incremental-linking thunk, an import stub). Calls and the driver follow
// them to the function behind.
#pragma once

#include <cstdint>

// `jmp`, `jmpfi` and `jmpni`.
bool IsThunkJumpType(uint16_t itype);

// Whether the host's name of a jump at `address` makes the jump a function in
// its own right: "j_" names and "_WinMain@16" never do, a decorated C++ name
// ("?...") always does, any other name when the host has a type for it.
bool HostNameMarksFunction(uint32_t address);

// Follows the jumps that start at `address` while it lies in ".text"
// (`isCode`, both bounds inclusive) and the jump there is a thunk: to a code
// target, or to an import slot (`isCode` becomes 0 and the walk ends). The
// walk ends at an address it has already visited, so thunks that jump to
// each other cannot hold it.
void FollowJumpThunks(uint32_t* address, int32_t* isCode);
