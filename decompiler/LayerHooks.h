// The hooks through which the lower layers (variables, name records) reach
// the function being decompiled and the entities of the program.
#pragma once

// Installs them; every function object does so when it is made.
void InstallLayerHooks();
