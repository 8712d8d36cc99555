// The node tree operations: placing, finding, moving, packing under a block
// node and removing, with the links going back to their pool.
#include <gtest/gtest.h>

#include <string>

#include "ir/NodeLink.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "support/RecordPool.h"

namespace {

// "start..end" of every link, children in brackets after their parent.
std::string Shape(NodeLink* list) {
    std::string text;
    for (NodeLink* link = FirstOfList(list); link; link = link->Next) {
        if (!text.empty()) text += " ";
        text += std::to_string(link->Node->Start);
        if (link->Child) text += "[" + Shape(link->Child) + "]";
    }
    return text;
}

vBlock* Span(int start, int end) { return new vDummy(start, end, kAdjustDone); }

class NodeTree : public testing::Test {
protected:
    void SetUp() override { linksBefore = NodeLinkPool().Pool().InUse(); }
    void TearDown() override {
        DestroyTree(&head);
        EXPECT_EQ(NodeLinkPool().Pool().InUse(), linksBefore);
    }
    // Top-level nodes starting at 0, 10, 20, ... each covering 5 instructions.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) Append(&head, Span(i * 10, i * 10 + 5));
    }
    NodeLink* At(int start) { return FindByStart(&head, start); }

    NodeLink head;
    size_t linksBefore = 0;
};

TEST_F(NodeTree, AppendAndInsert) {
    Fill(3);
    EXPECT_EQ(Shape(&head), "0 10 20");
    EXPECT_EQ(FirstOfList(&head)->Prev, &head);  // the head record is the first link's Prev
    InsertByStart(&head, Span(15, 16), 15);
    InsertByStart(&head, Span(40, 41), 40);  // past the end: appended
    InsertByStart(&head, Span(0, 0), 0);     // before the first link with Start >= 0
    EXPECT_EQ(Shape(&head), "0 0 10 15 20 40");
    InsertAfter(Span(11, 12), At(10));
    InsertBefore(Span(19, 19), At(20));
    EXPECT_EQ(Shape(&head), "0 0 10 11 15 19 20 40");
    for (NodeLink* link = FirstOfList(&head); link->Next; link = link->Next) EXPECT_EQ(link->Next->Prev, link);
}

TEST_F(NodeTree, Finding) {
    Fill(3);
    NodeLink* insertPoint = nullptr;
    EXPECT_EQ(FindContaining(&head, 12, &insertPoint), At(10));
    EXPECT_EQ(insertPoint, nullptr);
    EXPECT_EQ(FindContaining(&head, 7, &insertPoint), nullptr);  // in the gap between 0..5 and 10..15
    EXPECT_EQ(insertPoint, At(10));
    EXPECT_EQ(FindContaining(&head, 30, &insertPoint), nullptr);  // past the end
    EXPECT_EQ(insertPoint, nullptr);
    EXPECT_EQ(FindByStart(&head, 11), At(20));
    EXPECT_EQ(FindByStart(&head, 21), nullptr);
    NodeLink* last = At(20);
    EXPECT_EQ(FindBackByStart(last, 0), FirstOfList(&head));
    EXPECT_EQ(FindBackByStart(last, 20), nullptr);  // the walk starts before the link

    AppendChild(At(10), Span(11, 12));
    NodeLink* inner = AppendChild(At(10), Span(13, 15));
    EXPECT_EQ(FindInTree(&head, 13), inner);
    EXPECT_EQ(FindInTree(&head, 20), At(20));
    EXPECT_EQ(FindInTree(&head, 14), nullptr);
}

TEST_F(NodeTree, PackingUnderABlockNode) {
    Fill(6);  // 0 10 20 30 40 50
    NodeLink* block = At(30);
    AdoptPreceding(block, At(10));
    EXPECT_EQ(Shape(&head), "0 30[10 20] 40 50");
    EXPECT_EQ(block->Child->Parent, block);
    EXPECT_EQ(block->Child->Prev, nullptr);
    EXPECT_EQ(block->Prev, FirstOfList(&head));

    AdoptFollowing(block, At(40));  // in front of the children it has
    EXPECT_EQ(Shape(&head), "0 30[40 10 20] 50");
    EXPECT_EQ(block->Child->Parent, block);
    EXPECT_EQ(block->Child->Next->Parent, nullptr);

    NodeLink* last = At(50);
    AdoptFollowing(last, last);  // no next sibling: nothing happens
    EXPECT_EQ(Shape(&head), "0 30[40 10 20] 50");

    // The first top-level node can be packed too; the head record stays.
    AdoptPreceding(last, FirstOfList(&head));
    EXPECT_EQ(Shape(&head), "50[0 30[40 10 20]]");
    EXPECT_EQ(head.Next, last);
    EXPECT_EQ(last->Prev, &head);
}

TEST_F(NodeTree, MakeChildrenAndInsertAtTheFrontOfChildren) {
    Fill(2);
    NodeLink* parent = At(10);
    AppendChild(parent, Span(14, 15));
    NodeLink* loose = At(0);
    // Take the first node out of the top-level list and put it first among the children.
    head.Next = loose->Next;
    loose->Next->Prev = &head;
    loose->Next = nullptr;
    loose->Prev = nullptr;
    MakeChildren(parent, loose);
    EXPECT_EQ(Shape(&head), "10[0 14]");
    EXPECT_EQ(parent->Child, loose);
    EXPECT_EQ(loose->Parent, parent);
    EXPECT_EQ(loose->Next->Parent, nullptr);

    // Inserting before a first child makes the new link the first child.
    NodeLink* fresh = InsertByStart(parent->Child, Span(-1, -1), -5);
    EXPECT_EQ(parent->Child, fresh);
    EXPECT_EQ(fresh->Parent, parent);
    EXPECT_EQ(loose->Parent, nullptr);
    EXPECT_EQ(Shape(&head), "10[-1 0 14]");
}

TEST_F(NodeTree, RemoveDeletesTheNodeAndItsChildren) {
    Fill(3);
    NodeLink* middle = At(10);
    AppendChild(middle, Span(11, 12));
    AppendChild(middle, Span(13, 14));
    size_t inUse = NodeLinkPool().Pool().InUse();
    Remove(middle);
    EXPECT_EQ(NodeLinkPool().Pool().InUse(), inUse - 3);
    EXPECT_EQ(Shape(&head), "0 20");
    Remove(FirstOfList(&head));
    EXPECT_EQ(Shape(&head), "20");
    EXPECT_EQ(FirstOfList(&head)->Prev, &head);
}

// Loop links and compile statuses.
TEST_F(NodeTree, CompileListRunsEveryNode) {
    Fill(2);
    auto* loop = new vCycle(kNodeFor, 0);
    NodeLink* loopLink = Append(&head, loop);
    loop->Cycle = AppendChild(loopLink, new vIfElse(kNodeIfElse, 30, 31, kAdjustDone));
    EXPECT_EQ(loop->Adjust, kAdjustNotAll);
    EXPECT_EQ(CompileList(FirstOfList(&head)), 0);
}

}  // namespace
