// The records that hold the IR node tree, and the operations on it.
//
// A NodeLink places one node among its siblings. Only the first link of a
// child list holds the parent; a list of top-level nodes hangs off a head
// record of the same shape (no node) whose Next is the first link, and which
// counts as the Prev of that link. Links come from a process-wide pool
// (4096 per chunk, 20480 at start); freeing a link deletes its node.
#pragma once

#include <cstdint>
#include <vector>

class vBlock;
template <typename T>
class ObjectPool;

struct NodeLink {
    vBlock* Node = nullptr;  // owned
    NodeLink* Prev = nullptr;
    NodeLink* Next = nullptr;
    NodeLink* Parent = nullptr;  // only on the first link of a child list
    NodeLink* Child = nullptr;   // first link of the node's children
};

ObjectPool<NodeLink>& NodeLinkPool();

// The first link of the list `list` designates: the link after a head record,
// or `list` itself.
NodeLink* FirstOfList(NodeLink* list);

// Appends `node` at the end of the list whose head (or first link) is `list`.
NodeLink* Append(NodeLink* list, vBlock* node);
// Appends `node` to the children of `parent`.
NodeLink* AppendChild(NodeLink* parent, vBlock* node);
// Inserts `node` before the first link whose node's Start is at least
// `start`; appends when there is none.
NodeLink* InsertByStart(NodeLink* list, vBlock* node, int32_t start);
// A new link holding `node` between `link` and its Next.
NodeLink* InsertAfter(vBlock* node, NodeLink* link);
// A new link holding `node` between `link`'s Prev and `link`.
NodeLink* InsertBefore(vBlock* node, NodeLink* link);

// The first link whose node's Start is at least n, or null.
NodeLink* FindByStart(NodeLink* list, int32_t n);
// The link whose node covers instruction n; null when there is none, with
// `insertPoint` the first link that starts after n (null when the list ends).
NodeLink* FindContaining(NodeLink* list, int32_t n, NodeLink** insertPoint);
// Walking back from link's Prev: the first link whose node's Start is n.
NodeLink* FindBackByStart(NodeLink* link, int32_t n);
// Descends from the list to the link whose node starts at n.
NodeLink* FindInTree(NodeLink* list, int32_t n);

// Unlinks `link`, deletes its node and its children's, and returns the links
// to the pool.
void Remove(NodeLink* link);
// Frees every link of the list and every node under it; a head record stays,
// emptied.
void DestroyTree(NodeLink* list);

// Puts the chain starting at `first` in front of `parent`'s children.
void MakeChildren(NodeLink* parent, NodeLink* first);
// Moves the siblings from `from` up to the link before `node` into `node`'s
// children (in front of any it has).
void AdoptPreceding(NodeLink* node, NodeLink* from);
// Moves the siblings after `node` up to `to` into `node`'s children (in front
// of any it has); nothing when `node` has no next sibling.
void AdoptFollowing(NodeLink* node, NodeLink* to);

// Compiles every node from `link` along Next; answers the first result that
// is not 0 (the nodes after it still compile), 0 when all did.
int CompileList(NodeLink* link);

// Visits the tree depth first (a link, its children one level deeper, then
// its next sibling), keeping at most `maxLevels` ancestor levels: deeper
// children are not visited. Answers the number of links visited.
template <typename Visit>
int WalkTree(NodeLink* list, Visit visit, int maxLevels = 50) {
    int count = 0;
    std::vector<NodeLink*> resume;  // per ancestor level: the sibling to go on with
    NodeLink* link = FirstOfList(list);
    while (link || !resume.empty()) {
        if (!link) {
            link = resume.back();
            resume.pop_back();
            continue;
        }
        visit(static_cast<int>(resume.size()), link);
        ++count;
        if (link->Child && static_cast<int>(resume.size()) < maxLevels) {
            resume.push_back(link->Next);
            link = link->Child;
        } else {
            link = link->Next;
        }
    }
    return count;
}
