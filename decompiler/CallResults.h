// Where the results of calls print: a call whose value a later expression
// uses produces no statement of its own (`NoPrint`), and an assignment,
// condition or return right after such a call takes the call in as its
// first child, so that the call prints inside the statement it feeds.
#pragma once

#include <cstdint>
#include <vector>

#include "ir/Instruction.h"

class vFunction;
class vCall;
class vBlock;
struct NodeLink;

// Settles `NoPrint` of every call of the top-level list and their nested
// calls, then lets each ASSIGN, IFELSE or value RETURN take in the call right
// before it when it consumes the call's result. Answers whether a `NoPrint`
// was set or a call taken in.
bool CallResultsPass(vFunction& function);

// For a CALL or INLINE at `link` whose result nobody has claimed yet: sets
// `NoPrint` when a later instruction, no later than the next node (or
// `limit`, the parent call's end, for a nested call), uses the result. Nested
// calls are settled with their parent's end as limit. Answers whether a
// `NoPrint` was set here or below; any other node answers false.
bool SettleResultUsage(vFunction& function, NodeLink* link, int32_t limit);

// Whether the `eax` value after the instruction `from` only feeds `push`
// instructions (at least one) before it is set again or emptied.
bool ResultOnlyPushed(const std::vector<Instruction>& instructions, int32_t from);

// Whether `consumer` uses the value the call returns: the result comes back
// in a register (not a structure, not stored into a named register) and is
// read or built on after the call, no later than the consumer's end, before
// it is set again; an x87 result counts when the call is already `NoPrint`.
bool ConsumesCallResult(const vCall& call, const vBlock& consumer);
