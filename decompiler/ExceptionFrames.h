// C++ exception frames: the function information a registered handler stub
// names, the catch blocks it lists, the jump-map marks that let the single
// linear trace pass through the try body, every catch block and the code
// after them, and the TRY / CATCH / CATCH_END marker nodes.
#pragma once

#include <cstdint>

class vCatch;
class vFunction;
class vProlog;

// Fills the prolog's `UnwindActions` and `CatchHandlers` from the function
// information its handler stub loads. Nothing when the stub or the
// information is not of the expected form.
void ReadFuncInfo(vProlog& prolog);

// Builds the function's catch structure from the exception prolog's catch
// handlers and marks the jump map; the current instruction is the first
// after the prolog. 0 (after an error) when a catch block lies outside the
// function, 1 otherwise.
int ParseCatch(vFunction& function);

// Places the TRY, CATCH and CATCH_END markers of the catch structure into the
// flat top-level node list; answers 1 (the tree changed).
int PlaceCatchNodes(vFunction& function);

// Puts one marker node (owned by the tree afterwards) at instruction n.
void PlaceCatchNode(vFunction& function, vCatch* node, int32_t n);
