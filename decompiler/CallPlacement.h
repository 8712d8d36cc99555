// The data flow of a call: how many arguments the callee takes and where they
// come from (the emulated stack, ecx and edx), who removes them, what it
// returns and where, and the instructions that pushed them.
#pragma once

#include <cstdint>

#include "vars/Var.h"

class EmulatedStack;
struct Instruction;
class vCall;
class vFunction;
struct NodeLink;

// Traces the call of the CALL node in `link` and moves its Start back over
// the instructions that pushed its arguments, adopting the calls whose
// results are arguments. 1 placed (also when it was placed before), 0 when
// the scan met a call that belongs to no CALL or INLINE node just before
// (warned unless `quiet`; the function is left failed).
int PlaceCall(vFunction& function, NodeLink* link, bool quiet, bool tail);

// Where the arguments of a call are taken from: entries below the emulated
// stack's top, and for a tail call the words of the function's own arguments.
struct ArgumentCursor {
    int32_t stack = 0;
    int32_t ownWord = 0;
};
struct ArgumentTaken {
    int32_t words = 1;
    bool sizeKnown = false;
    bool inRegister = false;
};
// Argument i of the call: its register value, the x87 top for "__ftol", the
// function's own argument for a tail call, else the stack argument at the
// cursor (sized by the callee's signature). Moves the cursor.
Var TakeCallArgument(vFunction& function, vCall& call, int32_t i, ArgumentCursor* cursor, ArgumentTaken* taken);

// Return value, argument count and values, register effects of the call.
void TraceCall(vFunction& function, vCall& call);

// Types the object a member function is called on when its type says
// nothing about a structure: a global object takes the method's class, and
// a call's result (the memory `operator new` returned) handed to a
// constructor becomes a pointer to the constructor's class, in every
// register and stack entry that holds it.
void TypeCallObject(vFunction& function, vCall& call);

// RegArg1, RegArg2, RegArgCount, RegValue1 and RegValue2 from the callee's
// calling convention and the emulated ecx and edx.
void RegisterArguments(vCall& call);

// The instruction after the call that removes its arguments from the stack
// (`add esp, n`, `pop ecx`, or the `fstp` that stores a floating result into
// the argument area), searched from `from`; -1 when there is none before a
// call, a jump, a jump target or another stack change.
int32_t FindStackCleanup(const vFunction& function, const vCall& call, int32_t from);

// Whether the emulated stack drops the call's arguments after the call: the
// caller cleaned nothing right after it, and the callee is not a __cdecl one
// (whose caller removes the arguments later, after further calls).
bool CalleeDropsArguments(const vCall& call);

// An INLINE memcpy whose destination (edi) was loaded from esp: a structure
// copied onto the stack as an argument.
bool CopiesStructureArgument(const vFunction& function, const vCall& inlineCall);

// An `fstp` into an esp-based slot: a floating argument stored into the
// argument area, or a floating result stored where an argument was.
bool IsFstpToStackPointer(const vFunction& function, const Instruction& instruction);

// The value of one argument from the emulated stack, `*cursor` entries below
// its top: `*words` entries when `sizeKnown`, else the argument's own extent
// (a run of reserved, never written entries counts as one argument). Both
// move past what was taken; nothing is read below the stack's bottom.
Var TakeStackArgument(EmulatedStack& stack, int32_t* words, int32_t* cursor, bool sizeKnown, bool integer = false);
