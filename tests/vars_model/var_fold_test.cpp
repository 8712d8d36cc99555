// The folding rules the tracer relies on: constants folded into ?: values
// and comparisons, the set-on-condition forms, inverted comparisons, and the
// trailing constant, scale and mask queries.
#include <gtest/gtest.h>

#include "tests/vars_model/VarBuilders.h"
#include "vars/Var.h"

namespace {

using namespace varsmodel;

TEST(VarFold, ConstantFoldedIntoConditionalArms) {
    Var value = Join("a", kOpLess, "b");
    value.MakeConditional(1, 0);
    EXPECT_EQ(value.Text(), "(a < b) ? 1 : 0");
    EXPECT_EQ(value.kind, kVarPhraseSplit);
    ASSERT_TRUE(value.AddToConditional(5));  // (c ? 1 : 0) + 5
    EXPECT_EQ(value.Text(), "(a < b) ? 6 : 5");
    ASSERT_TRUE(value.AddToConditional(-6));
    EXPECT_EQ(value.Text(), "(a < b) ? 0 : -1");
}

TEST(VarFold, ComparisonPlusConstantBecomesConditional) {
    Var value = Join("x", kOpEqual, "y");
    ASSERT_TRUE(value.AddToConditional(3));
    EXPECT_EQ(value.Text(), "(x == y) ? 4 : 3");
    EXPECT_EQ(value.kind, kVarPhraseSplit);

    // The comparison may end in a member access.
    Var member = Join("x", kOpNotEqual, Join("p", kOpArrow, "m"));
    ASSERT_TRUE(member.AddToConditional(0));
    EXPECT_EQ(member.Text(), "(x != p->m) ? 1 : 0");
}

TEST(VarFold, NothingToFoldLeavesTheChain) {
    Var sum = Join("a", kOpAdd, "b");
    EXPECT_FALSE(sum.AddToConditional(1));
    EXPECT_EQ(sum.Text(), "a + b");
    EXPECT_EQ(sum.kind, kVarName);

    // A ?: whose true arm is not a constant cannot take the constant in both arms.
    Var mixed = Join(Join("c", kOpQuestion, "v"), kOpColon, Var(0));
    EXPECT_FALSE(mixed.AddToConditional(2));
    EXPECT_EQ(mixed.Text(), "c ? v : 0");
}

TEST(VarFold, SubtractedConstantActsAsInequality) {
    Var value = Name("x");
    value.Append(kOpSub, 5);
    value.MakeConditional(1, 0);
    EXPECT_EQ(value.Text(), "(x != 5) ? 1 : 0");
}

TEST(VarFold, AndIdiomBuildsConditionalWithZero) {
    Var mask = Join("a", kOpLess, "b");
    mask.conditionState = kCondMask;
    mask.MakeConditional(Join("s", kOpArrow, "n"));
    EXPECT_EQ(mask.Text(), "(a < b) ? s->n : 0");

    // A sum as the value is bracketed against " ? ".
    Var sum = Join("a", kOpGreater, "b");
    sum.MakeConditional(Join("x", kOpAdd, "y"));
    EXPECT_EQ(sum.Text(), "(a > b) ? (x + y) : 0");

    // After an inverted comparison was decremented the "- 1" is dropped.
    Var inverted = Join("a", kOpGreaterEqual, "b");
    inverted.Append(kOpSub, 1);
    EXPECT_EQ(inverted.Text(), "(a >= b) - 1");
    inverted.conditionState = kCondInverted;
    inverted.MakeConditional(Name("m"));
    EXPECT_EQ(inverted.Text(), "(a >= b) ? m : 0");
}

TEST(VarFold, InvertEveryComparison) {
    struct Row {
        int op;
        const char* inverted;
    };
    const Row rows[] = {
        {kOpGreater, "a <= b"}, {kOpGreaterEqual, "a < b"}, {kOpEqual, "a != b"},
        {kOpNotEqual, "a == b"}, {kOpLess, "a >= b"},       {kOpLessEqual, "a > b"},
    };
    for (const Row& row : rows) {
        Var chain = Join("a", row.op, "b");
        ASSERT_TRUE(chain.IsComparison());
        ASSERT_TRUE(chain.InvertComparison());
        EXPECT_EQ(chain.Text(), row.inverted);
        ASSERT_TRUE(chain.InvertComparison());
        EXPECT_EQ(chain.Text(), std::string("a") + VarOperatorText(row.op) + "b");
    }
}

TEST(VarFold, InversionWalksBackOverAccessorsOnly) {
    Var member = Join("a", kOpEqual, Join(Join("p", kOpArrow, "s"), kOpDot, "m"));
    ASSERT_TRUE(member.InvertComparison());
    EXPECT_EQ(member.Text(), "a != p->s.m");

    Var none = Join("a", kOpAdd, "b");
    EXPECT_FALSE(none.InvertComparison());
    EXPECT_EQ(none.Text(), "a + b");

    // A comparison under arithmetic is no longer the chain's value.
    Var buried = Join("a", kOpLess, "b");
    buried.Append(kOpAdd, 1);
    EXPECT_FALSE(buried.InvertComparison());
    EXPECT_EQ(buried.Text(), "(a < b) + 1");
}

TEST(VarFold, ConstantTail) {
    int32_t k = 0;
    Var plus = Join("a", kOpMul, "b");
    plus.Append(kOpAdd, 8);
    ASSERT_TRUE(plus.TakeConstantTail(&k));
    EXPECT_EQ(k, 8);
    EXPECT_EQ(plus.Text(), "a * b");

    Var minus = Name("i");
    minus.Append(kOpSub, 3);
    ASSERT_TRUE(minus.TakeConstantTail(&k));
    EXPECT_EQ(k, -3);
    EXPECT_EQ(minus.Text(), "i");
    EXPECT_TRUE(minus.IsSingle());

    Var product = Name("i");
    product.Append(kOpMul, 3);
    EXPECT_FALSE(product.TakeConstantTail(&k));
    EXPECT_FALSE(Name("i").TakeConstantTail(&k));
    Var inside = Index(Name("a"), Join("i", kOpAdd, Var(1)));
    EXPECT_FALSE(inside.TakeConstantTail(&k));  // the constant belongs to the index
}

TEST(VarFold, ScaleAndMask) {
    int32_t k = 0;
    Var times = Name("i");
    times.Append(kOpMul, 12);
    ASSERT_TRUE(times.Scale(&k));
    EXPECT_EQ(k, 12);
    EXPECT_FALSE(times.RemoveScale(4));
    ASSERT_TRUE(times.RemoveScale(12));
    EXPECT_EQ(times.Text(), "i");

    Var shifted = Name("i");
    shifted.Append(kOpShl, 3);
    ASSERT_TRUE(shifted.Scale(&k));
    EXPECT_EQ(k, 8);
    EXPECT_TRUE(shifted.RemoveScale(8));

    int32_t shift = 0, bits = 0;
    Var field = Name("x");
    field.Append(kOpAnd, 0x1F);
    field.Append(kOpShl, 4);
    EXPECT_EQ(field.Text(), "(x & 0x1F) << 4");
    ASSERT_TRUE(field.MaskAndShift(&shift, &bits));
    EXPECT_EQ(shift, 4);
    EXPECT_EQ(bits, 5);

    Var holes = Name("x");
    holes.Append(kOpAnd, 0x15);
    holes.Append(kOpShl, 4);
    EXPECT_FALSE(holes.MaskAndShift(&shift, &bits));
}

}  // namespace
