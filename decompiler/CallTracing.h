// Call instructions: the callee of a `call` (direct, import, through a
// pointer or a virtual table), the CALL node over its argument pushes, and
// the callee records of the function.
#pragma once

#include <cstdint>
#include <string>

#include "ir/Instruction.h"
#include "vars/Var.h"

class vCall;
class vFunction;

// Traces a `call` at the current instruction, or with `tail` a jump out of
// the function: creates the CALL node, finds its callee and places it over
// its arguments. 0 handled (also when the callee is one of the ignored
// stack-check routines, or when placing failed: the function's `failed`
// flag tells), -1 error (already logged). Nothing happens while compiling.
int TraceCallInstruction(vFunction& function, const Instruction& instruction, bool tail = false);

// The call through slot `slotOffset` of the virtual-function (or interface)
// table of the class `classRef` names (its owner; its index the subobject).
// `call` is the CALL node, not yet in the tree; it is appended and placed
// here, or deleted on failure. 0 or -1.
int VirtualCall(vFunction& function, vCall* call, int32_t slotOffset, const TypeRef& classRef);

// The stack-check and cookie-check routines the compiler calls: no node.
bool IsIgnoredCallee(const std::string& name);
