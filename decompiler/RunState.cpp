/*
 * Defines the run-wide output folders, empty at start, and the mode flag, 0 at start.
 */
#include "decompiler/RunState.h"

OutputFolders gOutputFolders;
int gSingleFunctionMode = 0;
