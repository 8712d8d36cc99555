// Assignment points: instructions whose effect must appear as an assignment
// statement of its own (a store into memory, a write into a local or an
// argument, certain register writes). Each gets an ASSIGN node that ends at
// the instruction, recorded in the function's `assignAt` table; in the
// compile phase the tracer hands that instruction's operands to the node.
#pragma once

#include <cstdint>

class vAssign;
class vFunction;
struct NodeLink;

// The ASSIGN node of `type` (AssignType) that ends at instruction n: cut
// from the front of the top-level node that covers n (or put into a call's
// children, or over a DUMMY that ends at n), or filling the gap before the
// next node. The node already placed there when there is one; null inside
// an IFDATA, HARD_SWITCH or ASM and between an IFELSE pair that frames an
// IFDATA. Records nothing in `assignAt`: the passes do.
vAssign* PlaceAssign(vFunction& function, int32_t type, int32_t n);
// Puts `assign`, which ends at instruction n, among the children of the call
// at `callLink`, ordered by End (inside a child that has children of its own
// when `assign` does not start before it); it then starts after its previous
// sibling, and a next sibling that starts at or before n starts after n.
vAssign* InsertIntoCall(NodeLink* callLink, vAssign* assign, int32_t n);

// The passes of node creation; each answers whether it placed anything (the
// memory pass: whether there are store records). The memory pass runs first
// and rebuilds `assignAt`.
bool AssignMemory(vFunction& function);
bool AssignLocals(vFunction& function);
bool AssignArguments(vFunction& function);
// Call results moved elsewhere, registers updated across loops and
// registers that loops build.
bool AssignRegisters(vFunction& function);

// The register passes of structuring.
// A register set and then read or updated twice, without a join in between.
bool AssignAcrossLinks(vFunction& function);
// A register set in both branches of a condition and read after the join.
bool AssignAcrossBranches(vFunction& function);
// A register loaded from memory that is written before the register is used.
// Reports no change.
bool AssignBeforeOverwrite(vFunction& function);

// Runs the four passes of node creation (the register pass unless
// `noAssignPass` is set); answers whether any of them changed something.
bool PlaceAssignmentPoints(vFunction& function);
