// The call statement of a CALL node, built at compile time when the node's
// call instruction has been traced again: its object, arguments and result
// from the registers and stack of the compile trace.
#pragma once

#include <memory>

#include "cpp/vCppCall.h"

class vCall;
class vFunction;
class vSymType;

// The statements compiled before the call (the function's pending list), as
// far as a call statement needs them: an argument that no push gave a value
// was computed by the statement before (a store into the outgoing argument
// block). Provided by the statement compiler.
class PendingStatements {
public:
    virtual ~PendingStatements() = default;
    // Takes the statement that computed an argument of `parameterType` off
    // the list and makes `value` print what it computed; false (and `value`
    // unchanged) when there is none.
    virtual bool TakeArgumentStatement(vSymType* parameterType, Var* value) = 0;
};

// Builds the statement of `call`; `pending` may be null (no argument is then
// taken from a statement). Leaves the call's result in eax or on the x87
// stack, naming the statement as its phrase source.
std::unique_ptr<vCppCall> BuildCallStatement(vFunction& function, vCall& call, PendingStatements* pending);
