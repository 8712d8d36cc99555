#include "decompiler/CallTracing.h"

// Until call tracing is built, calls are passed over.
int TraceCallInstruction(vFunction&, const Instruction&) { return 0; }
