// The loops of a function's flat node list: backward jumps whose target does
// not simply run into a return or out of the range (a shared tail reached
// by a jump back is no loop).
#pragma once

#include <cstdint>

class vFunction;
struct LoopRecord;
struct NodeLink;

// Scans the top-level nodes from the one containing `from` (or the first
// after it) towards `to`: the RETURN met first, or a JMP that leaves beyond
// `to` (with `leaves` set); null when a node at or after `to` comes first,
// when a conditional jump leaves (from, to], or at the end of the list.
// Conditional jumps inside the range are followed to their targets.
NodeLink* FindLoopExit(vFunction& function, int32_t from, int32_t to, bool* leaves);

// Fills `loops`: for every backward jump s -> i without a loop exit, the
// record {i, s, the first instruction after i up to s that is a jump target
// (i when there is none)}.
void FindLoops(vFunction& function);

// The first loop record with start <= n <= end, or null.
const LoopRecord* FindLoopContaining(const vFunction& function, int32_t n);

// The loop mark table: the links of every loop's head, iteration and
// condition nodes the loop builders made; emptied at the start of each
// node-creation iteration. A DUMMY whose link is marked is never absorbed
// into a following switch.
void ClearLoopMarks();
void MarkLoopLink(NodeLink* link);
bool IsLoopMarked(const NodeLink* link);
