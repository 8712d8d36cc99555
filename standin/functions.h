// What the stand-in's analysis does to the function table beyond the host's
// operations.
#pragma once

#include <vector>

#include "host/functions.h"

namespace host {

// add_func for the analysis: also answers the direct call targets that the
// function's flow met (when `callTargets` is not null).
bool AddFunction(uint32_t start, uint32_t end, std::vector<uint32_t>* callTargets);

// Forgets every function (a new database).
void ClearFunctions();

}  // namespace host
