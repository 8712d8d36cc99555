// PROLOG: the function's prolog as one of the recognisers found it.
#pragma once

#include "ir/vBlock.h"
#include "support/Array.h"

enum PrologKind : int32_t {
    kPrologReg = 0,  // register saves
    kPrologSP = 1,   // stack allocation
    kPrologEBP = 2,  // frame pointer
    kPrologSEH = 3,  // structured-exception registration
    kPrologEH = 4,   // the compiler's exception-handling prolog routine
};

class vProlog : public vBlock {
public:
    vProlog(int32_t prologType, int32_t start) : vBlock(kNodeProlog, start, 0, kAdjustDone), PrologType(prologType) {}
    ~vProlog() override { delete InnerProlog; }

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t PrologType;
    uint32_t FrameData = 0;          // SEH: the scope table; EH: the immediate loaded into eax
    vProlog* InnerProlog = nullptr;  // a nested prolog inside this one (owned)
    int32_t ResetFrame = 0;
    Array<uint32_t> UnwindActions;
    Array<uint32_t> CatchHandlers;
    int32_t Allocation = 0;          // SP: stack slots reserved by the __chkstk form

protected:
    vProlog(const vProlog&) = default;  // shares the inner prolog: Clone copies it
};
