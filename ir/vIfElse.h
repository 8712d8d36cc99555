// Conditional and jump nodes: IFELSE, ?:, SWITCH, IF, ELSE, JMP, CASE, BREAK,
// CONTINUE, GOTO, DEFAULT and IFDATA.
#pragma once

#include "host/insn.h"
#include "ir/vBlock.h"
#include "vars/ParenField.h"
#include "vars/Var.h"

class vSwitch;

// How a condition joins the next one of a chain.
enum LogicKind : int32_t {
    kLogicNone = 0,
    kLogicAnd = 1,
    kLogicOr = 2,
};

// "NONE", "AND", "OR"; "?" otherwise.
const char* LogicName(int logic);

class vIfElse : public vBlock {
public:
    vIfElse(int32_t kind, int32_t start, int32_t end, int32_t adjust) : vBlock(kind, start, end, adjust) {}

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t Jmp = -1;             // instruction number the jump goes to
    int32_t Logic = kLogicNone;
    ParenField Bracket;           // bracket count and side of a condition chain
    Var Left;                     // left value of the comparison
    Var Right;
    const host::op_t* CmpOperand1 = nullptr;  // operands of the flag-setting instruction (not owned)
    const host::op_t* CmpOperand2 = nullptr;
    int32_t PlainLeft = 0;        // reduce Left to its head element before building the condition
    const host::op_t* DataOperand = nullptr;  // ?: and IFDATA: the operand receiving the value
    int32_t Materialize = 0;      // ?:: store the value into a named register variable
    int32_t HasTwin = 1;          // ?: and IFDATA: both alternatives have their own IFDATA block
    int32_t ForceForward = 0;     // build the condition as for a forward jump
    int32_t CaseValue = 0;        // CASE: the case label value
    vSwitch* OwnerSwitch = nullptr;  // CASE: the HARD_SWITCH it belongs to (not owned)
    int32_t Retrace = 0;          // BREAK, CONTINUE, GOTO: trace the node's instructions again
    int32_t LeavesLoop = 0;       // an IFELSE inside a loop whose Jmp lies beyond the loop's end
    // The block right after the condition runs when its jump is taken (a TAIL
    // repeats the jump's target in its place): the IF builder swaps AND and OR,
    // which makes the condition print its jump relation.
    int32_t Negated = 0;
};
