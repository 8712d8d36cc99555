// Loop nodes: DOWHILE, WHILE and FOR.
#pragma once

#include "ir/vBlock.h"

class vCycle : public vBlock {
public:
    vCycle(int32_t kind, int32_t loopForm) : vBlock(kind, 0, 0, kAdjustNotAll), LoopForm(loopForm) {}

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t LoopForm;              // 1: the exit test closes the body; 0: it opens it
    NodeLink* Cycle = nullptr;     // link of the loop head node
    NodeLink* Iterat = nullptr;    // FOR: link of the first iteration statement
    NodeLink* If = nullptr;        // link of the first condition node
    int32_t AssCnt = 0;            // FOR: init statements
    int32_t IterCnt = 0;           // FOR: iteration statements after Iterat
    int32_t InitFromFirst = 0;     // FOR: the first child compiles to the first init statement
    int32_t TrailingBreak = 0;     // FOR with LoopForm 0: a break ends the body
};
