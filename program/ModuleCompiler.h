// The compile of one module of a whole-program run: its entities (globals
// and decompiled functions), the construction of its globals, the classes
// it declares, and its .cpp file.
#pragma once

#include "output/ModuleList.h"

// Compiles the module at `index` and writes its .cpp file; 0 on failure,
// with the module's problem record set when moving data can resolve it.
int CompileModule(ModuleList& modules, int index);
