// The builders the structuring passes rewrite the flat node list with. Each
// starts from one node (and its link), rewrites a pattern around it and
// answers the link at which the calling pass goes on.
#pragma once

#include <cstdint>
#include <vector>

#include "decompiler/Loops.h"
#include "host/insn.h"

class vFunction;
class vIfElse;
struct Instruction;
struct NodeLink;

// Makes instruction i the start of a top-level node: splits the node that
// covers it, or fills the gap before the next node with a DUMMY. 1 when the
// list changed.
int AdjustBound(vFunction& function, int32_t i);

// --- conditions and blocks ------------------------------------------------------
// Turns the JMP or IFELSE at `link` into a GOTO (an IFELSE into an IF holding
// a GOTO) and puts a LABEL at its target (after the node there when
// `labelAfter`). Answers the GOTO's link.
NodeLink* MakeGoto(vFunction& function, NodeLink* link, bool labelAfter);

// The IF builder for the IFELSE at `link`: gives its condition chain logic
// and brackets and, unless `inLoop`, makes the IF, ELSE and GOTO nodes the
// chain's jumps explain. Answers the link after the chain.
NodeLink* BuildIf(vFunction& function, NodeLink* link, bool inLoop);

// Whether the IFELSE at `link` cannot head a block that ends at its target:
// 0 it can, 1 it cannot. `elseStarts` (sorted, may be null) are the ELSE
// starts the caller made; `leaves` is set when the target is an ELSE the
// caller did not make.
int BlockTest(vFunction& function, NodeLink* link, const std::vector<int32_t>* elseStarts, int* leaves,
              bool checkSources, bool allowNext);
// Whether the jump at `link` leaves an ELSE it lies in for a target beyond it.
bool JumpLeavesElse(NodeLink* link);

// The condition combiner: assigns Logic and Bracket to the conditions of
// `chain` (in order) that jump to `target`, from the condition at `from` on;
// answers the instruction at which the caller goes on combining.
int32_t CombineConditions(vFunction& function, const std::vector<vIfElse*>& chain, int32_t from, int32_t target,
                          bool invert, bool nested);
// Where the brackets of condition i of a run that ends with condition `cur`
// and jumps to `target` go (0 to 3).
int GroupTest(const std::vector<vIfElse*>& chain, int i, int cur, int32_t target, bool nested);

// Makes the IF (and, where the code shows one, the ELSE) of a block from
// `start` to `target`, or with `data` the IFDATA pair of a value. Answers
// the IF (null when none was made); `elseStart` is the ELSE's start or -1.
vIfElse* MakeIfElse(vFunction& function, int32_t start, int32_t target, int32_t limit, int32_t* elseStart, bool data);
// Replaces the value block at `link` by an IFDATA over its instructions.
vIfElse* DummyToIfData(vFunction& function, NodeLink* link);
// The operand instruction `instruction` writes, or null.
const host::op_t* DestinationOperand(const Instruction& instruction);

// The ?: builder for the IFELSE at `link` followed by an IFDATA.
NodeLink* BuildConditional(vFunction& function, NodeLink* link);

// --- loops ------------------------------------------------------------------------
// Finds the condition of a loop whose head is at `*link` and whose end is
// `target`; 1 when found (with `*link` its link), 0 otherwise. `skipped`
// counts the nodes before it.
int FindLoopCondition(vFunction& function, NodeLink** link, int32_t target, int* skipped);
// The first body link of the loop whose condition `link` heads and whose
// backward JMP starts at `loopJump`, or null when there is no loop; `last`
// may be moved to the loop's last node.
NodeLink* FindLoopBody(vFunction& function, NodeLink* link, int32_t loopJump, NodeLink** last);
// The loop whose test closes it: the IFELSE at `link` jumps back to the head.
NodeLink* BuildBottomLoop(vFunction& function, NodeLink* link);
// The loop whose test opens it: the JMP at `link` jumps back to the head.
NodeLink* BuildTopLoop(vFunction& function, NodeLink* link);

// --- tails and packing ----------------------------------------------------------
// Shares the common tail of the jump node at `a` and the node at `b` it jumps
// to; 1 when the list changed.
int MergeTails(vFunction& function, NodeLink* a, NodeLink* b);
// Nests every block node's body under it; sets `failed` on a crossing block.
// Answers whether anything was nested.
bool PackNodes(vFunction& function, bool* failed);
