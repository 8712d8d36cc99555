// Conditional data: the two alternatives of a value chosen by a condition
// (`x = c ? a : b`, `y = c ? f() : g()`) become IFDATA nodes, which the ?:
// builder later joins with the condition.
#pragma once

class vAssign;
class vFunction;

// Walks the top-level list and turns the value blocks after each IFELSE
// into IFDATA nodes: a JMP and the block it jumps over, a block the
// condition jumps over, a call whose result is read before a JMP over the
// other value, and two assignments of one destination around a JMP.
// Answers whether anything was rewritten.
bool ConditionalDataPass(vFunction& function);

// Whether the write of the REG or LOCAL assignment `assign` directly follows
// another set of the same register family or stack slot (no read between).
// False for other assignment types.
bool RewritesSet(vFunction& function, const vAssign& assign);
