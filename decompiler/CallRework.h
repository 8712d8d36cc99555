// Calls whose callee did not say whether it returns a value: after the
// function is traced, the code after each such call decides.
#pragma once

class vFunction;

// Resolves the function's problems of kind 0: a call whose result the code
// after it reads gets a return value (and its callee an "int" result, so
// that later calls know); every such problem is then dropped.
void ReworkCalls(vFunction& function);
// Drops the problems of kind 0 without looking at their calls (their nodes
// are about to go).
void DropCallReworks(vFunction& function);
