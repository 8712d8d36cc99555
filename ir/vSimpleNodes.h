// Nodes with few or no fields of their own: RETURN, DUMMY, ASM, LABEL, TAIL
// and CATCH.
#pragma once

#include "ir/vBlock.h"

class vReturn : public vBlock {
public:
    vReturn(int32_t start, int32_t end, int32_t adjust) : vBlock(kNodeReturn, start, end, adjust) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;
};

// A plain run of instructions.
class vDummy : public vBlock {
public:
    vDummy(int32_t start, int32_t end, int32_t adjust) : vBlock(kNodeDummy, start, end, adjust) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;
};

// Instructions kept as inline assembler.
class vAsm : public vBlock {
public:
    vAsm(int32_t start, int32_t end, int32_t adjust) : vBlock(kNodeAsm, start, end, adjust) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;
};

// The target of a GOTO.
class vLabel : public vBlock {
public:
    vLabel(int32_t at, int32_t adjust) : vBlock(kNodeLabel, at, at, adjust) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;
};

// A run that repeats code found elsewhere (StartCode to EndCode).
class vTail : public vBlock {
public:
    vTail(int32_t start, int32_t end, int32_t startCode, int32_t endCode, int32_t adjust)
        : vBlock(kNodeTail, start, end, adjust), StartCode(startCode), EndCode(endCode) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t StartCode;
    int32_t EndCode;
};

enum CatchType : int32_t {
    kCatchTry = 0,
    kCatchCatch = 1,
    kCatchEnd = 2,
};

// "TRY", "CATCH", "CATCH_END"; "?" otherwise.
const char* CatchTypeName(int type);

class vCatch : public vBlock {
public:
    explicit vCatch(int32_t type) : vBlock(kNodeCatch, 0, 0, kAdjustDone), Type(type) {}
    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t Type;
};
