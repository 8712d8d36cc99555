/*
 * Finds loops in a function's node list from its jump map. FindLoops takes each backward jump and
 * asks FindLoopExit whether the range it spans runs into a return or into a jump that leaves it.
 * Only ranges with no such exit are recorded, and FindLoopContaining answers queries against those
 * records.
 */
#include "decompiler/Loops.h"

#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vIfElse.h"

namespace {

bool IsIfElseClass(int kind) {
    return kind == kNodeIfElse || kind == kNodeTernary || kind == kNodeSwitch ||
           (kind >= kNodeIf && kind <= kNodeIfData);
}

}  // namespace

NodeLink* FindLoopExit(vFunction& function, int32_t from, int32_t to, bool* leaves) {
    *leaves = false;
    // The range excludes `from` and includes `to`: for from 10 and to 20, instruction 10 is
    // outside while 11 and 20 are inside.
    auto inside = [&](int32_t at) { return at > from && at <= to; };
    NodeLink* insertPoint = nullptr;
    NodeLink* link = FindContaining(&function.nodes, from, &insertPoint);
    // When no node contains `from`, the scan starts at the insert point that FindContaining
    // reports.
    if (!link) link = insertPoint;
    while (link) {
        const vBlock* node = link->Node;
        if (node->Start >= to) return nullptr;
        if (node->Kind == kNodeReturn) return link;
        if (node->Kind == kNodeJmp && static_cast<const vIfElse*>(node)->Jmp > to) {
            *leaves = true;
            return link;
        }
        if (node->Kind != kNodeIfElse) {
            link = link->Next;
            continue;
        }
        // A conditional jump inside the range: go on where it lands, unless
        // a jump passed over on the way leaves the range.
        int32_t landing = static_cast<const vIfElse*>(node)->Jmp;
        if (!inside(landing)) return nullptr;
        for (link = link->Next; link && link->Node->End < landing; link = link->Next) {
            if (!IsIfElseClass(link->Node->Kind)) continue;
            int32_t jump = static_cast<const vIfElse*>(link->Node)->Jmp;
            if (!inside(jump)) {
                *leaves = true;
                return nullptr;
            }
            // The landing only moves forward, so overlapping jumps extend the skip. With a landing
            // of 15, a jump to 18 met before 15 makes the walk skip on to 18.
            if (jump > landing) landing = jump;
        }
    }
    return nullptr;
}

void FindLoops(vFunction& function) {
    function.loops.clear();
    const auto& map = function.jumpMap;
    int32_t count = int32_t(function.instructions.size());
    for (int32_t i = 0; i < count && size_t(i) < map.size(); ++i) {
        for (int32_t s : map[size_t(i)].sources) {
            // Only sources at or after i jump backward to i; forward jumps are skipped.
            if (s < i) continue;
            bool leaves = false;
            if (FindLoopExit(function, i, s, &leaves)) continue;
            // The first join inside the loop; the loop's exit target and
            // later joins do not count.
            int32_t inner = i + 1;
            while (inner <= s && !map[size_t(inner)].hasSources) ++inner;
            // When no jump target lies in i+1..s, the inner join falls back to the loop's start.
            function.loops.push_back({i, s, inner <= s ? inner : i});
        }
    }
}

const LoopRecord* FindLoopContaining(const vFunction& function, int32_t n) {
    for (const LoopRecord& loop : function.loops)
        if (loop.start <= n && n <= loop.end) return &loop;
    return nullptr;
}
