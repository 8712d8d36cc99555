// Recognition of the instructions that build a function's stack frame. They
// are traced into the emulated stack and covered by one PROLOG node, or by a
// chain of nested PROLOG nodes when one frame-building pattern follows
// another: register saves (type 0), stack allocation (1), frame pointer (2),
// structured-exception registration (3) and the compiler's
// exception-handling prolog routine (4).
#pragma once

class vFunction;

// Recognises the prolog at instruction 0 and leaves the current instruction
// at the first instruction of the body. 0 when a recogniser failed (after
// its error); finding no prolog is no failure.
int RecogniseProlog(vFunction& function);

// Sets the End of every prolog of the first node's chain to the End of the
// innermost one.
void SettlePrologEnd(vFunction& function);
