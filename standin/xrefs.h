// How the stand-in's analysis records cross-references.
#pragma once

#include "host/xrefs.h"

namespace host {

// Records the references that a decoded instruction makes (the analysis
// calls it once for every instruction it makes).
void AddReferencesFrom(const insn_t& insn);
// Forgets every reference (a new database).
void ClearReferences();

}  // namespace host
