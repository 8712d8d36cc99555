// The module files: the .cpp with globals and functions, the entity dumps of
// the module log, and the .h with the module's types.
#pragma once

#include "output/ModuleList.h"

// "cpp" writes the module's .cpp file; any other name writes the entity dump
// under that banner into the module log.
void WriteModule(vModule& module, const char* name);
// Completes the module's header types with the types they depend on that no
// other module of `modules` declares.
void PrepareHeaderTypes(const ModuleList& modules, vModule& module);
// Writes the module's .h file.
void WriteHeader(vModule& module);
