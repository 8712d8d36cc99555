// The structuring passes that finish switches: compare chains and adjacent
// switches joined, the case and default ranges with their exit and `break`
// nodes, and the SWITCH, CASE and DEFAULT nodes the compile step prints.
#pragma once

#include <cstdint>

class vFunction;
class vSwitch;
class vTail;
struct NodeLink;

// Switches take over the DUMMY runs before them, compare chains become
// switches and adjacent switches are merged. Answers whether anything changed.
bool SwitchesPass(vFunction& function);
// Every switch gets its case ranges, its exit and its BREAK nodes. Answers
// whether the list holds a switch.
bool FinishSwitchesPass(vFunction& function);
// CASE, DEFAULT and SWITCH nodes for every switch; `failed` is set when a
// case body has no range.
bool SwitchBodiesPass(vFunction& function, bool* failed);

// The chain of compares at `link` (an IFELSE) as a switch; answers the link
// at which the pass goes on and sets `changed` when it rewrote the list.
NodeLink* BuildCompareSwitch(vFunction& function, NodeLink* link, bool* changed);
// Joins the switch at `first` with the switches right after it; answers the
// link after the last one merged.
NodeLink* MergeSwitches(vFunction& function, NodeLink* first);

// Sets the case and default ranges of the switch; answers where execution
// continues after it, or -1.
int32_t FindSwitchExit(vFunction& function, vSwitch& node);
// Jumps that leave the body from `target` to `last` for `exit` become BREAK
// nodes (a jump into later code of the switch repeats it as a TAIL first).
void MarkCaseBreaks(vFunction& function, int32_t target, int32_t last, int32_t exit);
// Puts `tail` (repeating code found elsewhere) in place of the jump node at
// `link`; the jump's other instructions stay as a DUMMY.
void ReplaceWithTail(vFunction& function, NodeLink* link, vTail* tail);
// The body that ends at instruction n ends in a jump: a BREAK is added
// unless it ends in a return, a TAIL, a BREAK or a CONTINUE.
void EnsureBreakAt(vFunction& function, int32_t n);
// A one-instruction register assignment behind the cases at `link` moves
// into the bodies that break to it; answers the link after it.
NodeLink* AbsorbRegisterAssign(vFunction& function, vSwitch& node, NodeLink* link);

// The jump instruction n becomes a save point for one more restore point.
void AddSavePoint(vFunction& function, int32_t n);
// Removes an added or subtracted constant at the end of the switch
// expression and takes it off the case values.
void ShiftSwitchCases(vSwitch& node);
