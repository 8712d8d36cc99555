// HARD_SWITCH: a switch found by switch identification, with its cases.
#pragma once

#include "host/insn.h"
#include "ir/vBlock.h"
#include "support/Array.h"
#include "vars/Var.h"

class vIfElse;

enum SwitchType : int32_t {
    kSwitchSoft = 0,   // compare chain
    kSwitchTable = 1,  // jump table
    kSwitchIndex = 2,  // byte index table in front of a jump table
    kSwitchMix = 3,
};

// "SOFT", "TABLE", "INDEX", "MIX"; "?" otherwise.
const char* SwitchTypeName(int type);

struct SwitchCase {
    int32_t target = 0;   // target instruction number
    int32_t second = -1;  // filled by structuring
    int32_t value = 0;    // case value
    bool operator==(const SwitchCase&) const = default;
};

class vSwitch : public vBlock {
public:
    vSwitch() : vBlock(kNodeHardSwitch, 0, 0, kAdjustNotAll) {}
    vSwitch(int32_t type, int32_t start, int32_t end, int32_t adjust)
        : vBlock(kNodeHardSwitch, start, end, adjust), Type(type) {}

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t Type = kSwitchSoft;
    Array<SwitchCase> Cases;
    int32_t DefaultTarget = 0;
    int32_t DefaultSecond = -1;
    const host::op_t* IndexOperand = nullptr;  // not owned
    Var SwitchVar;
    int32_t DefaultReturn = 0;
    int32_t DefaultInside = 0;  // the default body lies between two case bodies
    Array<vIfElse*> CaseNodes;  // the CASE nodes of this switch (owned by the tree)
};
