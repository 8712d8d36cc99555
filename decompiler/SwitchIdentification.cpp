#include "decompiler/SwitchIdentification.h"

// Jump tables are not identified yet: the caller reports the jump.
int IdentifySwitch(vFunction&, const host::op_t&) { return 0; }
