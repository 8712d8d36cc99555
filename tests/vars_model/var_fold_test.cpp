// The folding rules the tracer relies on: constants folded into ?: values
// and comparisons, the set-on-condition forms, inverted comparisons, and the
// trailing constant, scale and mask queries.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/vars_model/ExprEval.h"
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
    Var timesConditional = Join("x", kOpMul, Join(Join("c", kOpQuestion, Var(1)), kOpColon, Var(0)));
    Var minusFive = Name("x");
    minusFive.Append(kOpSub, 5);
    struct Row {
        Var chain;
        const char* text;
    };
    Row rows[] = {
        {Join("a", kOpAdd, "b"), "a + b"},
        // A ?: whose true arm is not a constant cannot take the constant in both arms.
        {Join(Join("c", kOpQuestion, "v"), kOpColon, Var(0)), "c ? v : 0"},
        // Only a condition takes the constant: x - 5 is a value, not x != 5.
        {minusFive, "x - 5"},
        // The ?: is an operand here; the constant belongs to the product.
        {timesConditional, "x * (c ? 1 : 0)"},
        {Join(Join("a", kOpLess, "b"), kOpAdd, "c"), "(a < b) + c"},
    };
    for (Row& row : rows) {
        int32_t kind = row.chain.kind;
        EXPECT_FALSE(row.chain.AddToConditional(3)) << row.text;
        EXPECT_EQ(row.chain.Text(), row.text);
        EXPECT_EQ(row.chain.kind, kind);
    }
}

TEST(VarFold, SubtractedConstantActsAsInequality) {
    Var value = Name("x");
    value.Append(kOpSub, 5);
    value.MakeConditional(1, 0);
    EXPECT_EQ(value.Text(), "(x != 5) ? 1 : 0");

    // Only a subtraction that gives the value: here it is the comparison's operand.
    Var minusFive = Name("b");
    minusFive.Append(kOpSub, 5);
    Var compared = Join("a", kOpLess, minusFive);
    compared.MakeConditional(1, 0);
    EXPECT_EQ(compared.Text(), "(a < b - 5) ? 1 : 0");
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

TEST(VarFold, InversionFindsTheComparisonThatGivesTheValue) {
    Var wrapped = Join("a", kOpLess, "b");
    wrapped.Wrap();
    struct Row {
        Var chain;
        const char* inverted;  // null: the value is no comparison
        const char* text;
    };
    Row rows[] = {
        {Join("a", kOpEqual, Join(Join("p", kOpArrow, "s"), kOpDot, "m")), "a != p->s.m", nullptr},
        {Join("a", kOpLess, Join("b", kOpAdd, Var(1))), "a >= b + 1", nullptr},
        {Join("a", kOpEqual, Join("b", kOpMul, "c")), "a != b * c", nullptr},
        {Join("a", kOpEqual, Index(Name("p"), Join("i", kOpAdd, Var(1)))), "a != p[i + 1]", nullptr},
        {Join(Join("a", kOpAdd, "b"), kOpGreater, "c"), "a + b <= c", nullptr},
        {Join(Join("a", kOpLess, "b"), kOpEqual, "c"), "a < b != c", nullptr},
        {wrapped, "(a >= b)", nullptr},
        {Join("a", kOpAdd, "b"), nullptr, "a + b"},
        // A comparison under arithmetic is no longer the chain's value.
        {Join(Join("a", kOpLess, "b"), kOpAdd, Var(1)), nullptr, "(a < b) + 1"},
        {Join(Join(Join("a", kOpLess, "b"), kOpQuestion, "x"), kOpColon, "y"), nullptr, "(a < b) ? x : y"},
    };
    for (Row& row : rows) {
        bool comparison = row.inverted != nullptr;
        EXPECT_EQ(row.chain.IsComparison(), comparison) << row.chain.Text();
        EXPECT_EQ(row.chain.InvertComparison(), comparison) << row.chain.Text();
        EXPECT_EQ(row.chain.Text(), comparison ? row.inverted : row.text);
    }
}

// The boolean idioms of the compiler, run through the machine's own
// semantics and through the printed expression: the form built must compute
// what the instructions compute, for every input.
TEST(VarFold, BooleanIdiomsComputeWhatTheMachineComputes) {
    constexpr int32_t kMask = 0x5A;
    // The value a register holds after each idiom (setl al; movzx; ...).
    struct Row {
        const char* idiom;
        int32_t (*machine)(int32_t a, int32_t b);
        Var (*build)();
        const char* text;
        const char* other;  // the form the model's other rule gives (wrong)
    };
    const Row rows[] = {
        {"setl; neg; and", [](int32_t a, int32_t b) { return -static_cast<int32_t>(a < b) & kMask; },
         [] {
             Var r = Join("a", kOpLess, "b");  // neg on a comparison inverts it
             r.InvertComparison();
             r.conditionState = kCondInverted;
             r.MakeConditional(Var(kMask));
             return r;
         },
         "(a >= b) ? 0 : 0x5A", "(a >= b) ? 0x5A : 0"},
        {"setl; dec; and", [](int32_t a, int32_t b) { return (static_cast<int32_t>(a < b) - 1) & kMask; },
         [] {
             Var r = Join("a", kOpLess, "b");  // dec inverts, then subtracts 1
             r.InvertComparison();
             r.conditionState = kCondInverted;
             r.Append(kOpSub, 1);
             r.MakeConditional(Var(kMask));
             return r;
         },
         "(a >= b) ? 0x5A : 0", "(a >= b) ? 0 : 0x5A"},
        {"cmp; sbb; and", [](int32_t a, int32_t b) { return -static_cast<int32_t>(a < b) & kMask; },
         [] {
             Var r = Join("a", kOpLess, "b");
             r.conditionState = kCondMask;
             r.MakeConditional(Var(kMask));
             return r;
         },
         "(a < b) ? 0x5A : 0", "(a < b) ? 0 : 0x5A"},
        {"cmp; sbb; neg", [](int32_t a, int32_t b) { return static_cast<int32_t>(a < b); },
         [] {
             Var r = Join("a", kOpLess, "b");
             r.conditionState = kCondMask;
             r.MakeConditional(1, 0);
             return r;
         },
         "(a < b) ? 1 : 0", "(a < b) ? 0 : 1"},
        {"setl; add 5", [](int32_t a, int32_t b) { return static_cast<int32_t>(a < b) + 5; },
         [] {
             Var r = Join("a", kOpLess, "b");
             r.AddToConditional(5);
             return r;
         },
         "(a < b) ? 6 : 5", "(a < b) ? 5 : 6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.idiom);
        Var built = row.build();
        ASSERT_EQ(built.Text(), row.text);
        bool otherAgrees = true;
        for (int32_t a = -2; a <= 2; ++a) {
            for (int32_t b = -2; b <= 2; ++b) {
                std::map<std::string, int32_t> names = {{"a", a}, {"b", b}};
                EXPECT_EQ(ExprEval(row.text, names).Value(), row.machine(a, b)) << "a=" << a << " b=" << b;
                otherAgrees = otherAgrees && ExprEval(row.other, names).Value() == row.machine(a, b);
            }
        }
        EXPECT_FALSE(otherAgrees);
    }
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
