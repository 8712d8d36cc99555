// ASSIGN: a point where a stored value becomes a statement.
#pragma once

#include "host/insn.h"
#include "ir/vBlock.h"
#include "vars/Var.h"

// Where the assignment's target lives.
enum AssignType : int32_t {
    kAssignMem = 0,
    kAssignLocal = 1,
    kAssignArg = 2,
    kAssignReg = 3,
};

// "MEM", "LOCAL", "ARG", "REG"; "?" otherwise.
const char* AssignTypeName(int type);

// What the assignment statement receives whole.
struct AssignPair {
    int32_t instruction = 0;  // -1 for an in-place update
    Var target;
    Var source;
};

class vAssign : public vBlock {
public:
    vAssign() : vBlock(kNodeAssign, 0, 0, kAdjustNotAll) {}

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t Type = kAssignMem;
    AssignPair Pair;
    const host::op_t* DestOperand = nullptr;    // not owned
    const host::op_t* SourceOperand = nullptr;  // not owned
    int32_t Print = 1;
};
