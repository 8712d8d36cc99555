// Makes an instruction the start of a top-level node, splitting the node that
// covers it or filling the gap before the next one.
#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"
#include "messages/zMessage.h"
#include "support/text.h"

int AdjustBound(vFunction& function, int32_t i) {
    NodeLink* insertPoint = nullptr;
    NodeLink* at = FindContaining(&function.nodes, i, &insertPoint);
    if (at) {
        vBlock* node = at->Node;
        if (node->Start == i) return 0;
        if (node->Adjust == kAdjustDone)
            gMessage.Message(kMsgWarn, text::Format("AdjustBound: Change bound adjusted block! (%d)", node->Start));
        InsertBefore(new vDummy(node->Start, i - 1, kAdjustNotStart), at);
        node->Start = i;
        return 1;
    }
    if (!insertPoint) return 0;
    InsertBefore(new vDummy(i, insertPoint->Node->Start - 1, kAdjustNotEnd), insertPoint);
    return 1;
}
