/*
 * Keeps the node tree as doubly linked sibling lists of pooled links. Structural changes go
 * through LinkBefore, LinkAfter and Unlink, which keep Parent on the first link of each child list
 * only. Freeing goes through FreeChain, which deletes the nodes the links own and recycles the
 * links. The searches walk siblings in list order and stop at the first node whose Start passes
 * the target, so they depend on siblings staying in order of Start.
 */
#include <utility>

#include "ir/NodeLink.h"
#include "ir/vBlock.h"
#include "support/RecordPool.h"

namespace {
constexpr size_t kLinkChunk = 4096;
constexpr size_t kLinkInitial = 20480;

NodeLink* NewLink(vBlock* node) {
    NodeLink* link = NodeLinkPool().New();
    link->Node = node;
    return link;
}

NodeLink* LastOf(NodeLink* link) {
    while (link->Next) link = link->Next;
    return link;
}

// Puts `fresh` in front of `link`; a first child hands its parent over.
void LinkBefore(NodeLink* fresh, NodeLink* link) {
    // Before the first link of a top-level list, link->Prev is the head record, so the head's Next
    // is updated in the first branch.
    fresh->Prev = link->Prev;
    fresh->Next = link;
    if (link->Prev) {
        link->Prev->Next = fresh;
    } else if (link->Parent) {
        fresh->Parent = link->Parent;
        fresh->Parent->Child = fresh;
        link->Parent = nullptr;
    }
    link->Prev = fresh;
}

void LinkAfter(NodeLink* fresh, NodeLink* link) {
    fresh->Prev = link;
    fresh->Next = link->Next;
    if (link->Next) link->Next->Prev = fresh;
    link->Next = fresh;
}

// Takes the chain first..last out of its sibling list, closing the gap.
void Unlink(NodeLink* first, NodeLink* last) {
    NodeLink* before = first->Prev;
    NodeLink* after = last->Next;
    if (before) {
        before->Next = after;
    } else if (first->Parent) {
        first->Parent->Child = after;
        if (after) after->Parent = first->Parent;
        first->Parent = nullptr;
    }
    if (after) after->Prev = before;
    first->Prev = nullptr;
    last->Next = nullptr;
}

// Deletes the nodes of a sibling chain and all their descendants and returns
// the links to the pool, without recursion.
void FreeChain(NodeLink* first) {
    ObjectPool<NodeLink>& pool = NodeLinkPool();
    std::vector<NodeLink*> pending;
    if (first) pending.push_back(first);
    while (!pending.empty()) {
        NodeLink* link = pending.back();
        pending.pop_back();
        // Next is pushed as well as Child, so the whole rest of the sibling list is freed; only
        // part of a list goes when the caller cuts the chain off first.
        if (link->Next) pending.push_back(link->Next);
        if (link->Child) pending.push_back(link->Child);
        delete link->Node;
        *link = NodeLink{};
        pool.Delete(link);
    }
}

}  // namespace

ObjectPool<NodeLink>& NodeLinkPool() {
    // Never destroyed: node trees of objects with static lifetime may be
    // cleared after every other static is gone.
    static auto* pool = new ObjectPool<NodeLink>(kLinkChunk, kLinkInitial);
    return *pool;
}

NodeLink* FirstOfList(NodeLink* list) {
    if (!list) return nullptr;
    return list->Node ? list : list->Next;
}

NodeLink* Append(NodeLink* list, vBlock* node) {
    NodeLink* link = NewLink(node);
    LinkAfter(link, LastOf(list));
    return link;
}

NodeLink* AppendChild(NodeLink* parent, vBlock* node) {
    if (parent->Child) return Append(parent->Child, node);
    NodeLink* link = NewLink(node);
    link->Parent = parent;
    parent->Child = link;
    return link;
}

NodeLink* InsertByStart(NodeLink* list, vBlock* node, int32_t start) {
    // Equal starts go first: with siblings starting at 0, 5 and 9, a node with start 5 is inserted
    // before the existing 5.
    NodeLink* at = FindByStart(list, start);
    if (!at) return Append(list, node);
    NodeLink* link = NewLink(node);
    LinkBefore(link, at);
    return link;
}

NodeLink* InsertAfter(vBlock* node, NodeLink* link) {
    NodeLink* fresh = NewLink(node);
    LinkAfter(fresh, link);
    return fresh;
}

NodeLink* InsertBefore(vBlock* node, NodeLink* link) {
    NodeLink* fresh = NewLink(node);
    LinkBefore(fresh, link);
    return fresh;
}

NodeLink* FindByStart(NodeLink* list, int32_t n) {
    for (NodeLink* link = FirstOfList(list); link; link = link->Next)
        if (link->Node && link->Node->Start >= n) return link;
    return nullptr;
}

NodeLink* FindContaining(NodeLink* list, int32_t n, NodeLink** insertPoint) {
    *insertPoint = nullptr;
    for (NodeLink* link = FirstOfList(list); link; link = link->Next) {
        if (!link->Node) continue;
        if (link->Node->Start > n) {
            *insertPoint = link;
            return nullptr;
        }
        // Ranges are inclusive: with siblings 0..4, 5..9 and 12..15, n = 7 answers the 5..9 link,
        // while n = 10 answers null with the 12..15 link as insertPoint.
        if (n <= link->Node->End) return link;
    }
    return nullptr;
}

NodeLink* FindBackByStart(NodeLink* link, int32_t n) {
    for (NodeLink* back = link ? link->Prev : nullptr; back; back = back->Prev)
        if (back->Node && back->Node->Start == n) return back;
    return nullptr;
}

NodeLink* FindInTree(NodeLink* list, int32_t n) {
    NodeLink* link = FirstOfList(list);
    while (link) {
        const vBlock* node = link->Node;
        if (node && node->Start == n) return link;
        // Descends only into a node that starts before n and reaches it; otherwise it goes on to
        // the next sibling.
        link = node && node->Start < n && n <= node->End ? link->Child : link->Next;
    }
    return nullptr;
}

void Remove(NodeLink* link) {
    if (!link) return;
    // Unlink first: it cuts the link's Next, so FreeChain frees just this link and its subtree.
    Unlink(link, link);
    FreeChain(link);
}

void DestroyTree(NodeLink* list) {
    if (!list) return;
    if (list->Node) {
        FreeChain(list);
        return;
    }
    // The head record keeps its place but loses its list, so it can take new links; a link holding
    // a node is freed with every sibling after it.
    NodeLink* first = std::exchange(list->Next, nullptr);
    FreeChain(first);
}

void MakeChildren(NodeLink* parent, NodeLink* first) {
    if (!first) return;
    NodeLink* last = LastOf(first);
    NodeLink* oldFirst = parent->Child;
    last->Next = oldFirst;
    if (oldFirst) {
        oldFirst->Prev = last;
        // The old first child is no longer first, so it gives up Parent to the new chain's first
        // link.
        oldFirst->Parent = nullptr;
    }
    first->Prev = nullptr;
    first->Parent = parent;
    parent->Child = first;
}

void AdoptPreceding(NodeLink* node, NodeLink* from) {
    if (!from || from == node) return;
    NodeLink* last = node->Prev;
    if (!last) return;
    // A head record before `from` stays in place: it is not a sibling.
    Unlink(from, last);
    MakeChildren(node, from);
}

void AdoptFollowing(NodeLink* node, NodeLink* to) {
    NodeLink* first = node->Next;
    if (!first || !to) return;
    Unlink(first, to);
    MakeChildren(node, first);
}

int CompileList(NodeLink* link) {
    int result = 0;
    for (; link; link = link->Next) {
        if (!link->Node) continue;
        int status = link->Node->Compile(link);
        if (result == 0) result = status;
    }
    // Results 0, 1, -1 in that order answer 1.
    return result;
}
