// Compiling the IR nodes of the function being decompiled into C++
// statements. Every node traces its own instructions again (the tracer runs
// with `compiling` set), compiles its children where they start, and adds
// the statements it stands for to the function's pending list at the current
// nesting level. This file holds what the node compilers share; each family
// lives in a file of its own (CompileAssign, CompileCall, CompileReturn,
// CompileSimple; the control statements in CompileCondition, CompileBranches
// and CompileLoops).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class vAsm;
class vAssign;
class vBlock;
class vCall;
class vCatch;
class vCppAssign;
class vCppCall;
class vCppCondition;
class vCppExp;
class vCycle;
class vDummy;
class vFunction;
class vIfElse;
class vLabel;
class vProlog;
class vReturn;
class vSwitch;
class vTail;
class Var;
struct Instruction;
struct NodeLink;

// Installs the statement compiler as the IR layer's node compiler (once).
void InstallNodeCompiler();

namespace nodecompile {

// The deepest nesting of nodes compiled; children below it are left out
// with an error.
constexpr int32_t kMaxNesting = 256;

// Called after each instruction a node traces itself (not for the
// instructions of its children): its number and record.
using AfterTrace = std::function<void(int32_t at, const Instruction& instruction)>;

// Traces the node's instructions Start..End. Before instruction i every
// remaining child that starts at i compiles, one level deeper; the current
// instruction number is the loop variable, so a child's instructions are not
// traced again. Leaves the current instruction one past End. Answers the
// first status of a child that is not 0, else 0.
int TraceWithChildren(vFunction& f, vBlock& node, NodeLink* link, const AfterTrace& after = nullptr);
// Traces start..end without children.
void TraceRange(vFunction& f, int32_t start, int32_t end, const AfterTrace& after = nullptr);

// Nodes of the top-level list may overlap (a prolog's pushes that are also
// a call's arguments): instructions below the floor were traced by the nodes
// compiled before and are not traced again. 0 traces everything.
void SetTraceFloor(int32_t floor);
int32_t TraceFloor();
// Traces the instruction at the current instruction number unless it lies
// below the floor; answers its record (null outside the function).
const Instruction* TraceOnce(vFunction& f);

// Adds a statement with the node's instruction range at the current level.
vCppExp* Add(vFunction& f, std::unique_ptr<vCppExp> statement, const vBlock& node);

// A call whose value `value` prints (the call statement named as its
// phrase source) is taken off the pending list when it was added at or after
// position `from`: it prints inside the statement that uses the value, not
// on its own. It stays alive while values may print through it.
void PrintInside(vFunction& f, const Var& value, int32_t from);

// Empties the member-copy and half-copy runs (at the start of compilation
// and of every conditional's compilation).
void ResetCopyRuns();

// Folds the increment the assignment makes into `var`: the first element of
// `var` (or of a phrase list it carries) named like the assignment's target,
// where the assignment adds or subtracts 1 from that same name, gets a
// postfix "++" or "--" (prefix with print flag 1). 1 when folded; another
// operator warns "Assign: Unknown expression " + its number and answers 0.
int FoldIncrement(vCppAssign& assignment, Var& var);

int CompileAssign(vFunction& f, vAssign& node, NodeLink* link);
int CompileCall(vFunction& f, vCall& node, NodeLink* link);
int CompileInline(vFunction& f, vCall& node, NodeLink* link);
// The count register's value of a block loop as a count of bytes: times the
// bytes per counted unit, plus the bytes done after the loop.
void CountInBytes(Var& count, int32_t unitBytes, int32_t extraBytes);
// The statement of a compiled INLINE memcpy: the count in bytes; a copy of
// one whole structure between pointers to it (or onto the stack as a call's
// argument) becomes a structure assignment, anything else stays the call.
std::unique_ptr<vCppExp> CopyStatement(vFunction& f, const vCall& node, std::unique_ptr<vCppCall> call);
int CompileReturn(vFunction& f, vReturn& node, NodeLink* link);
int CompileProlog(vFunction& f, vProlog& node, NodeLink* link);
int CompileDummy(vFunction& f, vDummy& node, NodeLink* link);
int CompileTail(vFunction& f, vTail& node, NodeLink* link);
int CompileLabel(vFunction& f, vLabel& node, NodeLink* link);
// BREAK, CONTINUE, GOTO and JMP.
int CompileJump(vFunction& f, vIfElse& node, NodeLink* link);
int CompileAsm(vFunction& f, vAsm& node, NodeLink* link);

// --- control nodes -----------------------------------------------------------
// Compiles one node one level deeper, or at the current level; the nesting
// is bounded (an error beyond kMaxNesting).
int CompileDeeper(vFunction& f, NodeLink* link);
int CompileHere(vFunction& f, NodeLink* link);
// Compiles `first` and its following siblings `deeper` levels down (0 or 1).
int CompileListAt(vFunction& f, NodeLink* first, int deeper);

// Every vIfElse kind: dispatches to the rules below (IFELSE, ?:, SWITCH, IF,
// ELSE, CASE, DEFAULT, IFDATA) or to CompileJump; another kind warns.
int CompileBranch(vFunction& f, vIfElse& node, NodeLink* link);
// DOWHILE, WHILE and FOR; another kind does nothing.
int CompileCycle(vFunction& f, vCycle& node, NodeLink* link);
// The jump table of a switch: gives the enclosing switch its expression.
int CompileHardSwitch(vFunction& f, vSwitch& node, NodeLink* link);
int CompileCatch(vFunction& f, vCatch& node, NodeLink* link);

// The conditional jump as one condition statement (no line of its own).
int CompileCondition(vFunction& f, vIfElse& node, NodeLink* link);
// 0/1, 2/5 and 3/4 swapped; -1 stays.
int32_t NegatedRelation(int32_t relation);
// Fills the node's Left and Right with the compared values the jump reads
// from the flags; without them Left is the compare's first operand and
// Right stays empty (a test against 0).
void LoadCompareValues(vIfElse& node, uint16_t itype);
// Moves the condition statements of the IFELSE chain starting at `first`
// from pending[index..] into `out`, with the chain's logic and brackets.
void CollectConditions(vFunction& f, NodeLink* first, int32_t index,
                       std::vector<std::unique_ptr<vCppCondition>>& out);

// The value a `push` of a conditional value's destination stored, while a
// ?: compiles; null otherwise.
extern Var* gPushedData;

}  // namespace nodecompile
