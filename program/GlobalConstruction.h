// The construction of a module's globals: the compiler's table of dynamic
// initialisers ("$S" function pointers) names the functions that construct
// globals; each such function is matched and folded into its global's entity.
#pragma once

#include "output/vModule.h"

// 1 when initialisers were folded, 0 when there was nothing to fold, -1 when
// an initialiser could not be read (warned) or constructs a global this
// module does not define (problem kind 5 recorded).
int RecogniseGlobalConstruction(vModule& module);
