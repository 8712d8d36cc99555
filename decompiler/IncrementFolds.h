// Post-increments and post-decrements that debug builds spell out: the
// variable is loaded, incremented by one in a register and stored back, and
// a copy of the old (or the new) value feeds a comparison, a return or a
// call argument. These questions decide whether such an ASSIGN can be folded
// into the node that uses the value, and set the assignment's print flag to
// the form it takes (1 prefix, 2 postfix). They read the instruction table,
// the node list, the register histories and the stack slot records that the
// node-building trace left.
#pragma once

#include <cstdint>

class vAssign;
class vFunction;
class vIfElse;

// The form in which the increment of `assign` folds into the condition of
// `condition` (which the assignment directly precedes): 1 when the
// comparison tests the incremented value, 2 when it tests the value loaded
// before the increment, 0 when it does not fold.
int FoldIncrementIntoCondition(vFunction& function, const vAssign& assign, const vIfElse& condition);

// For the ASSIGN that ends at instruction e with the store of a register
// incremented or decremented by one: the instruction that loaded the old
// value of the same variable before the increment, or -1.
int32_t IncrementSource(const vFunction& function, int32_t e);

// Whether the function returns the value `assign` had before its increment
// (eax was loaded from it and not written since); sets the print flag to 2.
bool FoldIncrementIntoReturn(vFunction& function, vAssign& assign);

// Whether `assign` increments a variable whose old value `previous` (an
// ASSIGN of a local) copied into a stack temporary that is read exactly once
// afterwards, as a call argument; sets the print flag to 2.
bool FoldIncrementIntoCall(vFunction& function, vAssign& assign, const vAssign& previous);
