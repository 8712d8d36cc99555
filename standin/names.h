// The stand-in's own calls on the name table: the analysis gives names, a new
// database forgets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/names.h"

namespace host {

// get_demangled_name as a string, empty when ea has none.
std::string GetDemangledName(uint32_t ea);

// For the analysis: gives ea the name unless ea has one already; the name is
// findable by get_name_ea either way (unless another address holds it).
void AddAnalysisName(uint32_t ea, const std::string& name);

// Forgets every name (a new database).
void ClearNames();
// The number of names given.
size_t NameCount();

}  // namespace host
