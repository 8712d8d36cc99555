// The classes of a compiled module: which go into its header, which
// member functions stay out of its .cpp file, and whether a static data
// member belongs here.
#pragma once

#include "output/ModuleList.h"

// Fills the header types, member groups and pairs of the module at `index`;
// false with problem kind 6 recorded when a static data member of a class
// whose data lies here is not constructed by this module.
bool SettleModuleClasses(ModuleList& modules, int index);
