#include "program/ModuleCompiler.h"

int CompileModule(ModuleList&, int) { return 1; }
