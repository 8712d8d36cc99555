// The IR node: a contiguous run of the function's instructions (Start to End,
// inclusive instruction numbers) and what that run is. Nodes are held in a
// tree of NodeLink records (ir/NodeLink.h); every node compiles itself into
// C++ statements.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ir/Instruction.h"

struct NodeLink;

enum NodeKind : int32_t {
    kNodeProlog = 0,
    kNodeAssign = 1,
    kNodeCall = 2,
    kNodeInline = 3,
    kNodeIfElse = 4,
    kNodeTernary = 5,  // "?:"
    kNodeReturn = 6,
    kNodeSwitch = 7,
    kNodeDoWhile = 8,
    kNodeWhile = 9,
    kNodeFor = 10,
    kNodeIf = 11,
    kNodeElse = 12,
    kNodeJmp = 13,
    kNodeCase = 14,
    kNodeBreak = 15,
    kNodeContinue = 16,
    kNodeGoto = 17,
    kNodeDefault = 18,
    kNodeIfData = 19,
    kNodeDummy = 20,
    kNodeTail = 21,
    kNodeHardSwitch = 22,
    kNodeLabel = 23,
    kNodeCatch = 24,
    kNodeAsm = 25,
};
constexpr int kNodeKindCount = 26;

// Which bounds the bound adjustment of structuring may still move.
enum AdjustState : int32_t {
    kAdjustDone = 0,
    kAdjustNotStart = 1,
    kAdjustNotEnd = 2,
    kAdjustNotAll = 3,
};

// "PROLOG", "ASSIGN", ... "ASM"; "?" outside 0..25.
const char* NodeKindName(int kind);
// "DONE", "NOT_START", "NOT_END", "NOT_ALL"; "?" otherwise.
const char* AdjustName(int adjust);

class vBlock {
public:
    vBlock(int32_t kind, int32_t start, int32_t end, int32_t adjust)
        : Kind(kind), Start(start), End(end), Adjust(adjust) {}
    vBlock& operator=(const vBlock&) = delete;
    virtual ~vBlock() = default;

    // A new node of the same class with the same fields. What the node owns
    // (its Vars, arguments, inner prolog) is copied; what it only points at
    // (operands, links into the tree, case nodes, the callee) is shared.
    virtual std::unique_ptr<vBlock> Clone() const = 0;

    // Compiles the node into C++ statements; `link` is the node's own link,
    // through which it reaches its children. 0 done, 1 not expressible here,
    // -1 error already reported.
    virtual int Compile(NodeLink* link) = 0;

    // Whether `other` holds the same code: same kind, same length, and
    // instruction by instruction the same instruction type and operands.
    // `instructions` is the function's instruction table.
    virtual bool IsSame(const vBlock& other, const std::vector<Instruction>& instructions) const;

    int32_t Kind;
    int32_t Start;
    int32_t End;
    int32_t Adjust;

protected:
    // Member-wise copies, for Clone only: a node that owns pointers fixes
    // them up there.
    vBlock(const vBlock&) = default;
};

// Whether two decoded instructions are the same code (IsSame's rule).
bool SameInstruction(const Instruction& a, const Instruction& b);

// Operand equality: false when either operand is missing (an instruction's
// absent second operand); otherwise the same type and data size, and then
// the same register number (registers), value (immediates), or address or
// displacement, base, index and scale (memory, code addresses, base and
// base-plus-displacement forms). Other types agree by type and size alone.
bool SameOperand(const host::op_t* first, const host::op_t* second);
