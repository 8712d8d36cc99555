// Nests the body of every block node under it.
#include <algorithm>
#include <string>
#include <vector>

#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"
#include "messages/zMessage.h"
#include "support/text.h"

namespace {

// Contained blocks first: later starts first, then shorter ends, then the
// smaller kind for the same range.
bool HandledBefore(const NodeLink* a, const NodeLink* b) {
    const vBlock& x = *a->Node;
    const vBlock& y = *b->Node;
    if (x.Start != y.Start) return x.Start > y.Start;
    if (x.End != y.End) return x.End < y.End;
    return x.Kind < y.Kind;
}

// The last following sibling that ends where `link` ends, before the first
// that ends beyond it; null when there is none.
NodeLink* BodyEnd(NodeLink* link) {
    const int32_t end = link->Node->End;
    NodeLink* found = nullptr;
    for (NodeLink* walk = link->Next; walk && walk->Node->End <= end; walk = walk->Next)
        if (walk->Node->End == end) found = walk;
    if (IsKind(found, kNodeTail) && IsKind(PrevLink(found), kNodeTail) && PrevLink(found) != link)
        found = PrevLink(found);
    return found;
}

}  // namespace

bool PackNodes(vFunction& function, bool* failed) {
    std::vector<NodeLink*> blocks;
    for (NodeLink* link = FirstOfList(&function.nodes); link; link = link->Next)
        if (IsBlockKind(link->Node->Kind)) blocks.push_back(link);
    std::stable_sort(blocks.begin(), blocks.end(), HandledBefore);
    bool changed = false;
    for (NodeLink* link : blocks) {
        if (link->Node->Kind == kNodeCase && IsKind(link->Next, kNodeCase)) continue;
        NodeLink* to = BodyEnd(link);
        if (!to) {
            gMessage.Message(kMsgError, text::Format("PackNodes: Crossing block (start: %d, end: %d)",
                                                     link->Node->Start, link->Node->End));
            *failed = true;
            continue;
        }
        AdoptFollowing(link, to);
        changed = true;
    }
    return changed;
}
