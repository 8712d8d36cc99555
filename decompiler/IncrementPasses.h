// The structuring passes that fold spelled-out post-increments into the node
// that uses the value. Each answers whether it changed the node list.
#pragma once

class vFunction;

// A call whose argument is the old value of a local incremented right before
// it takes the increment among its children, to fold into that argument.
bool PostIncrementArgumentsPass(vFunction& function);

// A condition or a return absorbs the increment right before it when it uses
// the variable's old or new value.
bool AbsorbedAssignmentsPass(vFunction& function);
