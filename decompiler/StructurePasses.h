// Structuring passes that only drive the builders: the loops, the jumps left
// over, the order of block nodes and the nesting of ELSE blocks. Each
// answers whether it changed the top-level list.
#pragma once

#include <cstdint>

class vFunction;

// Every backward IFELSE goes to the bottom-test loop builder, every backward
// JMP to the top-test one.
bool BuildLoopsPass(vFunction& function);
// Every IFELSE left goes through the IF builder, every JMP left becomes a GOTO.
bool FinishJumpsPass(vFunction& function);
// Moves every block node the builders left behind its body in front of it
// (and a LABEL behind a following ELSE, an IF behind a following LABEL);
// `failed` is set when a block cannot be placed.
bool OrderBlocksPass(vFunction& function, bool* failed);
// Extends an ELSE over a later ELSE that ends beyond it.
bool NestElsesPass(vFunction& function);

// Fills every gap between top-level nodes: the node after it stretches back
// when it may move and nothing jumps to it, else a DUMMY fills it.
bool FillGapsPass(vFunction& function);
// A node that may move its start (or a CALL) takes over the DUMMY nodes
// right before it when nothing jumps to it; the first node stays.
bool JoinDummiesPass(vFunction& function);
// IFELSE a, ASSIGN s, IFELSE b with a jumping past b and b further: s becomes
// b's first child.
bool AssignInChainPass(vFunction& function);
// Jumps to the target of a later forward JMP are sent to that JMP, and the
// tails before them merged.
bool SharedTargetsPass(vFunction& function);

// Makes every jump target the start of a top-level node: the targets of the
// IFELSE and JMP nodes and the targets switch identification added; JMP
// nodes are finished, code skipped by a jump becomes a DUMMY, and a DUMMY
// split off at its end joins the DUMMY split off after it.
bool JumpBoundsPass(vFunction& function);
// An IFELSE right before an IFDATA becomes a ?: node.
bool ConditionalValuesPass(vFunction& function);
// The first IFELSE that jumps to its own start (node creation has to run
// again with that instruction given to the inline-assembly fallback), or -1.
int32_t RestartInstruction(vFunction& function);

// Backward jumps that are no loop: a JMP back into code that runs to a
// return repeats that code as a TAIL; a JMP that only passes control on to
// a jump out of the range hands its target to the jumps that reach it.
bool BackwardJumpsPass(vFunction& function);

// Jumps to a block that runs to a return (or to a repeated tail) repeat that
// block as a TAIL in place of the jump.
bool JumpTailsPass(vFunction& function);

// A JMP to a block X that a later condition's target follows directly
// repeats X as a TAIL and jumps on to that target.
bool SharedTailsPass(vFunction& function);
