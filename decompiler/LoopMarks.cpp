// The loop mark table: links of the nodes the loop builders made a loop of.
#include <algorithm>
#include <vector>

#include "decompiler/Loops.h"

namespace {
std::vector<NodeLink*>& Marks() {
    static std::vector<NodeLink*> marks;
    return marks;
}
}  // namespace

void ClearLoopMarks() { Marks().clear(); }

void MarkLoopLink(NodeLink* link) {
    if (link) Marks().push_back(link);
}

bool IsLoopMarked(const NodeLink* link) {
    const std::vector<NodeLink*>& marks = Marks();
    return link && std::find(marks.begin(), marks.end(), link) != marks.end();
}
