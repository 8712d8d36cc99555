// The stand-in's record of the files its file calls failed on, which the
// command line reports.
#pragma once

#include <string>
#include <vector>

#include "host/files.h"

namespace host {

// The files the calls failed on since the last ClearFileFailures, in the
// order met, each once: "PATH: reason".
const std::vector<std::string>& FileFailures();
void ClearFileFailures();

}  // namespace host
