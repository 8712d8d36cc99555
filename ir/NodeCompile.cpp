// Compiling nodes into statements. The statement compilers are not built
// yet: every node compiles to nothing and reports success.
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

int vIfElse::Compile(NodeLink*) { return 0; }
int vCycle::Compile(NodeLink*) { return 0; }
int vCall::Compile(NodeLink*) { return 0; }
int vSwitch::Compile(NodeLink*) { return 0; }
int vProlog::Compile(NodeLink*) { return 0; }
int vAssign::Compile(NodeLink*) { return 0; }
int vReturn::Compile(NodeLink*) { return 0; }
int vDummy::Compile(NodeLink*) { return 0; }
int vAsm::Compile(NodeLink*) { return 0; }
int vLabel::Compile(NodeLink*) { return 0; }
int vTail::Compile(NodeLink*) { return 0; }
int vCatch::Compile(NodeLink*) { return 0; }
