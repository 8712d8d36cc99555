// The function cache: one `vFunction` per start address, shared by the whole
// program, ordered by start address.
#pragma once

#include <cstdint>

class vFunction;
namespace host { struct func_t; }

// The cached function for the host function's start, or a new one (named
// and attached to its debug symbol). It becomes the current function.
vFunction* FindOrCreateFunction(const host::func_t* hostFunction);
// The cached function starting at `start`, or null.
vFunction* FindFunction(uint32_t start);
// Destroys every cached function (a whole-program run starts afresh).
void ClearFunctionCache();
