// Chain operations: copying and moving through the pool, equality, removing
// and wrapping, substitution, prefix and suffix matching, the split into
// phrase pieces, the types of results, and the post-increment pairing.
#include <gtest/gtest.h>

#include "vars/CppOperatorCode.h"
#include "support/RecordPool.h"
#include "symbols/vMsSymType.h"
#include "tests/vars_model/VarBuilders.h"
#include "vars/PostIncrement.h"
#include "vars/Var.h"
#include "vars/VarSplit.h"

namespace {

using namespace varsmodel;

// A default element is empty, with data type 2, no type index and sequence -1. The -1 is the same
// value a non-dereference keeps in the post-increment test below. A name leaf called "this" gets
// pointer addressing; the other name tested here gets value addressing.
TEST(VarChain, FreshElement) {
    Var fresh;
    EXPECT_EQ(fresh.state, kVarEmpty);
    EXPECT_EQ(fresh.dataType, 2);
    EXPECT_EQ(fresh.typeRef.index, -1);
    EXPECT_EQ(fresh.sequence, -1);
    EXPECT_EQ(Var(5).kind, kVarConstant);
    EXPECT_EQ(Var(5).state, kVarSet);
    EXPECT_EQ(Var("this", kVarName).addressing, kAddrPointer);
    EXPECT_EQ(Var("self", kVarName).addressing, kAddrValue);
}

// Only the elements after the head come from the pool. The head is the Var object itself, so a
// chain of four leaves holds three records.
TEST(VarChain, ElementsComeFromThePoolAndGoBack) {
    RecordPool& pool = VarPool().Pool();
    size_t before = pool.InUse();
    {
        Var chain = Join(Join("a", kOpAdd, "b"), kOpMul, Join("c", kOpSub, "d"));
        EXPECT_EQ(chain.Length(), 4);
        EXPECT_EQ(pool.InUse(), before + 3);  // the head lives in the test
        Var copy(chain);
        // Copying takes three new records for the copy's tail, giving before + 6. The copy's first
        // element points back at the new head, not at the original.
        EXPECT_EQ(pool.InUse(), before + 6);
        EXPECT_EQ(copy.next->prev, &copy);
        EXPECT_TRUE(copy.Equals(chain));
        // Reset gives the copy's three records back and leaves its head empty.
        copy.Reset();
        EXPECT_EQ(pool.InUse(), before + 3);
        EXPECT_EQ(copy.state, kVarEmpty);
        // A move adopts the source's records, so the count stays at before + 3. Only the first
        // element's back pointer changes, to the new head.
        Var moved(std::move(chain));
        EXPECT_EQ(pool.InUse(), before + 3);
        EXPECT_EQ(moved.Text(), "(a + b) * (c - d)");
        EXPECT_EQ(moved.next->prev, &moved);
    }
    // Every record is back in the pool once the heads leave scope.
    EXPECT_EQ(pool.InUse(), before);
}

TEST(VarChain, CopyAndMoveWithinOneChain) {
    RecordPool& pool = VarPool().Pool();
    size_t before = pool.InUse();
    {
        Var chain = Join(Join("a", kOpAdd, "b"), kOpAdd, "c");
        // CopyFrom replaces the element and everything after it with the source chain. Here the
        // source is the head's own second element, so a + b + c becomes b + c.
        chain.CopyFrom(*chain.next);  // the head becomes "b + c"
        EXPECT_EQ(chain.Text(), "b + c");

        Var moved = Join(Join("a", kOpAdd, "b"), kOpAdd, "c");
        // The expected text b + c means the source's content has to survive, even though the
        // source is among the target's old elements that return to the pool.
        moved = std::move(*moved.next);  // the source is one of the elements released
        EXPECT_EQ(moved.Text(), "b + c");
        EXPECT_EQ(moved.next->prev, &moved);

        Var inner = Join(Join("a", kOpAdd, "b"), kOpAdd, "c");
        // The element keeps its join operator, and it and its successor give way to the whole
        // chain as it was before the change. So a, + b, + c becomes a, + a + b + c.
        inner.next->CopyFrom(inner);  // an element becomes a copy of its whole chain
        EXPECT_EQ(inner.Text(), "a + a + b + c");
    }
    EXPECT_EQ(pool.InUse(), before);
}

TEST(VarChain, MoveMarksTheSource) {
    Var source = Join("a", kOpAdd, "b");
    Var target;
    // MoveFrom leaves the source in kVarMovedFrom, not in the kVarEmpty of a fresh element.
    target.MoveFrom(source);
    EXPECT_EQ(target.Text(), "a + b");
    EXPECT_EQ(target.state, kVarSet);
    EXPECT_EQ(source.state, kVarMovedFrom);
}

// Equals compares chains element by element. Each row changes one thing: a field of one element
// (data type, tail, state, sequence), the length or an operator.
TEST(VarChain, EqualityLooksAtEveryField) {
    Var a = Join("p", kOpArrow, "m");
    Var b = Join("p", kOpArrow, "m");
    EXPECT_TRUE(a.Equals(b));
    // Only the second element differs, so the comparison has to reach past the head.
    b.next->dataType = 0;
    EXPECT_FALSE(a.Equals(b));
    Var c = Join("p", kOpArrow, "m");
    c.tail = 1;
    EXPECT_FALSE(a.Equals(c));
    Var unknown = Join("p", kOpArrow, "m");
    unknown.next->state = kVarUnknown;
    EXPECT_FALSE(a.Equals(unknown));
    Var pending = Join("p", kOpArrow, "m");
    pending.sequence = 7;
    EXPECT_FALSE(a.Equals(pending));
    // A chain that extends the first by one more element is unequal, so a matching start is not
    // enough.
    EXPECT_FALSE(a.Equals(Join(Join("p", kOpArrow, "m"), kOpAdd, Var(1))));
    EXPECT_FALSE(a.Equals(Join("p", kOpDot, "m")));
}

TEST(VarChain, RemoveLastAndWrap) {
    Var chain = Join("a", kOpAdd, "b");
    // Wrap puts one pair of parentheses around the whole chain, and IsWrapped then reports it.
    chain.Wrap();
    EXPECT_EQ(chain.Text(), "(a + b)");
    EXPECT_TRUE(chain.IsWrapped());
    // Once b is gone the chain prints a alone, with no parentheses left.
    ASSERT_TRUE(chain.RemoveLast());
    EXPECT_EQ(chain.Text(), "a");
    // A single element has nothing to remove, so RemoveLast returns false and leaves the chain
    // unchanged.
    EXPECT_FALSE(chain.RemoveLast());

    Var product = Join(Join("a", kOpAdd, "b"), kOpMul, Join("c", kOpAdd, "d"));
    EXPECT_FALSE(product.IsWrapped());  // two groups, not one around the whole
    EXPECT_FALSE(product.Unwrap());
    ASSERT_TRUE(product.RemoveLast());
    // Removing d leaves c alone in its group, and that group's parentheses go too, giving (a + b)
    // * c.
    EXPECT_EQ(product.Text(), "(a + b) * c");

    Var index = Index(Name("a"), Name("i"));
    ASSERT_TRUE(index.RemoveLast());  // the pending "]" moves to the new last element
    EXPECT_EQ(index.brackets.Closing(), 1);
    // RemoveClosingBracket clears the pending bracket, so the chain holds no brackets at all.
    index.RemoveClosingBracket();
    EXPECT_TRUE(index.brackets.Empty());

    Var single = Name("x");
    single.Wrap();  // a single element needs no parentheses
    EXPECT_EQ(single.Text(), "x");
}

// Each row replaces one element of a container with a + b. Parentheses appear only where the
// neighbours would otherwise regroup it. For example, x * 2 needs them, x + 2 does not, and 2 - x
// does. Inside an index none are added, and a prefix on the replaced element covers the whole
// group, as in -(a + b).
TEST(VarChain, SubstitutionAddsWhatTheNeighboursNeed) {
    struct Row {
        Var container;
        int position;  // element replaced
        const char* text;
    };
    Var times2 = Name("x");
    times2.Append(kOpMul, 2);
    Var plus2 = Name("x");
    plus2.Append(kOpAdd, 2);
    Var twoMinus = Var(2);
    twoMinus.Append(kOpSub, Name("x"));
    Row rows[] = {
        {times2, 0, "(a + b) * 2"},
        {plus2, 0, "a + b + 2"},
        {twoMinus, 1, "2 - (a + b)"},
        {Join("x", kOpArrow, "m"), 0, "(a + b)->m"},
        {Join("y", kOpMul, Join("x", kOpArrow, "m")), 1, "y * (a + b)->m"},
        {Index(Name("t"), Name("x")), 1, "t[a + b]"},
        {Join(Index(Name("t"), Name("x")), kOpMul, "k"), 1, "t[a + b] * k"},
        {Join("k", kOpMul, Index(Name("t"), Name("x"))), 2, "k * t[a + b]"},
        {Prefix(kOpNegate, Name("x")), 0, "-(a + b)"},
        {Join("y", kOpSub, Join("x", kOpAdd, "z")), 1, "y - (a + b + z)"},
        {Join("y", kOpMul, "x"), 1, "y * (a + b)"},
    };
    // One replacement serves every row, and every expected text still shows a + b, so Substitute
    // leaves its argument as it was.
    Var replacement = Join("a", kOpAdd, "b");
    for (Row& row : rows) {
        Var* target = &row.container;
        // Walks position steps along next from the head, so position 0 is the head itself.
        for (int i = 0; i < row.position; ++i) target = target->next;
        target->Substitute(replacement);
        EXPECT_EQ(row.container.Text(), row.text);
        // The spliced chain must still end in an element whose next is null.
        EXPECT_EQ(row.container.Last()->next, nullptr);
    }
}

// Brackets depend on the operator before the replaced element and on the replacement's own
// operators. y * (a / b) keeps them because * of / does not regroup, while y * a * b needs none.
TEST(VarChain, SubstitutionBracketsWhatBindsLooser) {
    struct Row {
        Var container;
        int position;
        Var replacement;
        const char* text;
    };
    Row rows[] = {
        {Join("y", kOpMul, "x"), 1, Join("a", kOpDiv, "b"), "y * (a / b)"},
        {Join("y", kOpSub, "x"), 1, Join("a", kOpSub, "b"), "y - (a - b)"},
        {Join("y", kOpDiv, "x"), 1, Join("a", kOpMul, "b"), "y / (a * b)"},
        {Join("y", kOpMul, "x"), 1, Join("a", kOpMul, "b"), "y * a * b"},
        // Prefixes: the target's applies to the whole replacement.
        {Prefix(kOpNegate, Name("x")), 0, Prefix(kOpNot, Name("a")), "-(~a)"},
        {Prefix(kOpNegate, Name("x")), 0, Var(-5), "- -5"},
        {Join("x", kOpMul, "y"), 0, Join(Prefix(kOpNegate, Name("a")), kOpAdd, "b"), "(-a + b) * y"},
        // The target's "(" prints before the replacement's own prefix.
        {Join(Join("x", kOpAdd, "y"), kOpMul, "z"), 0, Join(Prefix(kOpNegate, Name("a")), kOpAdd, "b"),
         "(-a + b + y) * z"},
    };
    for (Row& row : rows) {
        Var* target = &row.container;
        for (int i = 0; i < row.position; ++i) target = target->next;
        target->Substitute(row.replacement);
        EXPECT_EQ(row.container.Text(), row.text);
    }
}

// A method-object head keeps its kind after taking another leaf's content. A byte-part element
// loses the mask appended to it.
TEST(VarChain, SubstitutionKeepsMethodObjectKindAndDropsByteMask) {
    Var object("obj", kVarName);
    object.Append(kOpDot, Name("Run"));
    object.kind = kVarMethodObject;
    // The replacement is a plain kVarStack leaf, yet the head stays kVarMethodObject and the
    // following .Run survives.
    object.Substitute(Var("other", kVarStack));
    EXPECT_EQ(object.kind, kVarMethodObject);
    EXPECT_EQ(object.Text(), "other.Run");

    Var masked = Name("al");
    masked.addressing = kAddrBytePart;
    // As an operand of +, the masked element is bracketed, and 255 prints as 0xFF.
    masked.Append(kOpAnd, 255);
    Var sum = Name("n");
    sum.Append(kOpAdd, masked);
    EXPECT_EQ(sum.Text(), "n + (al & 0xFF)");
    // Substituting into the head drops the appended & 255, so only s.flag remains.
    masked.Substitute(Join("s", kOpDot, "flag"));
    EXPECT_EQ(masked.Text(), "s.flag");
}

// MatchPrefixOf asks whether the other chain is this chain joined by one operator to a rest, the
// shape of a compound assignment such as x += 1. It reports the joining operator and the first
// element of the rest.
TEST(VarChain, PrefixAndSuffixMatching) {
    VarMatch match;
    Var x = Name("x");
    Var plus = Name("x");
    plus.Append(kOpAdd, 1);
    ASSERT_TRUE(x.MatchPrefixOf(plus, &match));
    EXPECT_EQ(match.joinOperator, kOpAdd);
    EXPECT_EQ(match.rest->LeafText(kOpAdd), "1");

    Var member = Join("p", kOpArrow, "n");
    Var memberSum = Join(Join("p", kOpArrow, "n"), kOpAdd, Join("a", kOpMul, "b"));
    // A multi-element prefix matches too, and the rest starts at a, the head of the product.
    ASSERT_TRUE(member.MatchPrefixOf(memberSum, &match));
    EXPECT_EQ(match.joinOperator, kOpAdd);
    EXPECT_EQ(match.rest->name, "a");

    // Here x is only the left operand of x * a, not of the whole sum, so there is no match.
    EXPECT_FALSE(x.MatchPrefixOf(Join(Join("x", kOpMul, "a"), kOpAdd, "b"), &match));  // x * a + b
    Var minusGroup = Join("x", kOpSub, Join("a", kOpSub, "b"));  // x -= (a - b) reads the same
    ASSERT_TRUE(x.MatchPrefixOf(minusGroup, &match));
    EXPECT_EQ(match.joinOperator, kOpSub);
    Var minusRun = Join(Join("x", kOpSub, "a"), kOpSub, "b");  // (x - a) - b
    // Two chained subtractions starting with x are rejected; only the grouped form x - (a - b)
    // matched above.
    EXPECT_FALSE(x.MatchPrefixOf(minusRun, &match));
    Var productRun = Join(Join("x", kOpMul, "a"), kOpDiv, "b");  // (x * a) / b is not x *= a / b
    EXPECT_FALSE(x.MatchPrefixOf(productRun, &match));
    EXPECT_TRUE(x.MatchPrefixOf(Join("x", kOpMul, Join("a", kOpDiv, "b")), &match));  // x * (a / b)
    // A chain that does not start with x gives no match, and neither does x followed by ->.
    EXPECT_FALSE(x.MatchPrefixOf(Join("y", kOpAdd, "x"), &match));
    EXPECT_FALSE(x.MatchPrefixOf(Join("x", kOpArrow, "m"), &match));
    EXPECT_FALSE(member.MatchPrefixOf(member, &match));  // nothing left

    Var product = Join("y", kOpMul, "x");
    // MatchSuffixOf is the mirror at the end: the other chain is a rest joined to this chain by
    // one operator. restLast is the last element of that rest, here y.
    ASSERT_TRUE(x.MatchSuffixOf(product, &match));
    EXPECT_EQ(match.joinOperator, kOpMul);
    EXPECT_EQ(match.restLast->name, "y");
    // A product run ending in * x matches, reading as x *= a * b.
    ASSERT_TRUE(x.MatchSuffixOf(Join(Join("a", kOpMul, "b"), kOpMul, "x"), &match));
    Var groupTimes = Join(Join("a", kOpAdd, "b"), kOpMul, "x");  // x *= (a + b)
    EXPECT_TRUE(x.MatchSuffixOf(groupTimes, &match));
    // Here x belongs to the product b * x, so the + does not join it to a rest.
    EXPECT_FALSE(x.MatchSuffixOf(Join("a", kOpAdd, Join("b", kOpMul, "x")), &match));  // a + b * x
    EXPECT_FALSE(x.MatchSuffixOf(Join("q", kOpArrow, "x"), &match));
    Var postfixed = Name("x");
    postfixed.AppendPostfix(kOpIncrement);
    // An x carrying a postfix ++ does not count as the plain x that ends the chain.
    EXPECT_FALSE(x.MatchSuffixOf(Join("y", kOpAdd, postfixed), &match));
}

// A conditional splits into three pieces: the condition and the two values. Each piece carries the
// phrase code that joins it to the next piece, and counts of parentheses opened before it and
// closed after it.
TEST(VarChain, SplitIntoPhrasePieces) {
    Var conditional = Join("a", kOpLess, "b");
    // Given one value, MakeConditional makes the false arm the constant 0.
    conditional.MakeConditional(Index(Name("t"), Name("i")));
    std::vector<VarPiece> pieces = SplitIntoPieces(conditional);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].opening, 1);
    EXPECT_EQ(pieces[0].chain.Text(), "a < b");
    EXPECT_EQ(pieces[0].closing, 1);
    EXPECT_EQ(pieces[0].joinCode, kCppQuestion);
    EXPECT_EQ(pieces[1].chain.Text(), "t[i]");
    EXPECT_EQ(pieces[1].joinCode, kCppColon);
    EXPECT_EQ(pieces[2].chain.Text(), "0");
    EXPECT_EQ(pieces[2].joinCode, kCppNone);

    // The bit test and accessors never split; a prefixed group keeps its marks.
    Var test = Join(Prefix(kOpNegate, Join("a", kOpAdd, "b")), kOpBitTest, "c");
    pieces = SplitIntoPieces(test);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].opening, 0);
    EXPECT_EQ(pieces[0].chain.Text(), "-(a + b) & c");
}

class VarTypes : public testing::Test {
protected:
    // The registry is the global gSymTypes only while each test runs, and TearDown clears it
    // again.
    void SetUp() override { gSymTypes = &registry; }
    void TearDown() override { gSymTypes = nullptr; }
    vMsSymType registry;
};

TEST_F(VarTypes, PointerDifferenceIsInt) {
    vSymType* intType = registry.CreateBasic(kBasicInt, "int", 4);
    vSymType* charType = registry.CreateBasic(kBasicChar, "char", 1);
    vSymType* pointer = registry.CreatePointer(charType, false);
    Var a("a", kVarName);
    a.typeRef.type = pointer;
    Var b("b", kVarName);
    b.typeRef.type = pointer;
    // Both operands are char pointers. Their difference takes the registered int type, while their
    // sum keeps the pointer type.
    Var difference(a);
    difference.Append(kOpSub, b);
    EXPECT_EQ(difference.Type(), intType);
    Var sum(a);
    sum.Append(kOpAdd, b);
    EXPECT_EQ(sum.Type(), pointer);

    Var flag("flag", kVarRegister);
    flag.dataType = 0;
    // With data type 0, SetDefaultType gives this register leaf the registered char type.
    flag.SetDefaultType();
    EXPECT_EQ(flag.Type(), charType);
}

TEST_F(VarTypes, StructureAndArrayOperandsGoThroughTheResolverHooks) {
    vSymType* intType = registry.CreateBasic(kBasicInt, "int", 4);
    vSymTypeUDT* udt = registry.CreateUDT("POINT", 8, 0, 0, true);
    vSymTypeArray* array = registry.CreateArray(4, intType, intType, 16, true, true);
    // The hooks are globals. When a structure or array operand is joined by + with wholeObject 0,
    // they append the first member or element zero, as the rows show.
    gVarHooks.firstMember = [](Var& chain) { chain.Append(kOpDot, Var("x", kVarName)); };
    gVarHooks.elementZero = [](Var& chain) {
        chain.Append(kOpIndex, Var(0));
        chain.AddClosingBracket();
    };
    struct Row {
        const char* name;
        vSymType* type;
        int32_t wholeObject;
        const char* text;
    };
    const Row rows[] = {
        {"pt", udt, 0, "n + pt.x"},
        {"pt", udt, 1, "n + pt"},  // the object itself is meant
        {"arr", array, 0, "n + arr[0]"},
        {"arr", array, 1, "n + arr"},
    };
    for (const Row& row : rows) {
        Var operand(row.name, kVarName);
        operand.typeRef.type = row.type;
        // wholeObject 1 makes the object itself the operand, so neither hook adds anything.
        operand.wholeObject = row.wholeObject;
        Var sum = Name("n");
        sum.Append(kOpAdd, operand);
        EXPECT_EQ(sum.Text(), row.text);
    }
    // The hooks are reset so later tests join structures without them.
    gVarHooks.firstMember = nullptr;
    gVarHooks.elementZero = nullptr;
}

TEST(VarPostIncrement, PairsADereferenceWithTheIncrementOfItsPointer) {
    // Pairing state is global, so it is cleared first, and sequence numbers then start at 1.
    ResetPostIncrement();
    int32_t sequence = 0;
    EXPECT_FALSE(PostIncrementHook(Name("esi"), &sequence));  // nothing pending

    Var dereference = Index(Name("p"), Var(0));
    // Noting p[0] stamps it with the next sequence number and records p as the pending pointer.
    NotePendingDereference(dereference);
    EXPECT_EQ(dereference.sequence, 1);
    // An increment of the recorded pointer matches and hands back the dereference's sequence, here
    // 1.
    ASSERT_TRUE(PostIncrementHook(Name("p"), &sequence));
    EXPECT_EQ(sequence, 1);
    EXPECT_FALSE(PostIncrementHook(Name("p"), &sequence));  // consumed

    Var second = Index(Name("q"), Var(0));
    NotePendingDereference(second);
    // The counter keeps going, so the second dereference gets 2 and its record replaces the one
    // for p.
    EXPECT_EQ(second.sequence, 2);
    EXPECT_FALSE(PostIncrementHook(Name("p"), &sequence));  // another pointer
    // The failed lookup for p dropped the pending record, so even q no longer matches.
    EXPECT_FALSE(PostIncrementHook(Name("q"), &sequence));  // the record was cleared

    Var element = Index(Name("a"), Name("i"));
    NotePendingDereference(element);  // not a dereference
    // The sequence keeps the fresh value -1.
    EXPECT_EQ(element.sequence, -1);
    // Clears the record so later tests start with nothing pending.
    ResetPostIncrement();
}

}  // namespace
