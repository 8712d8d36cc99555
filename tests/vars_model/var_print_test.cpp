// Printing expressions: every operator, the parentheses mixed precedence
// needs, constants, casts, member and element access, and the lone-leaf forms.
#include <gtest/gtest.h>

#include <string>

#include "vars/CppOperatorCode.h"
#include "tests/vars/WarningCapture.h"
#include "tests/vars_model/VarBuilders.h"
#include "vars/Var.h"

namespace {

using namespace varsmodel;

// The table covers codes 0 through 27. Each code has its printed text, a precedence (larger binds
// tighter, 0 for the rest) and a phrase code. Code 14 prints like code 6 but has precedence 0 and
// no phrase code.
TEST(VarOperatorTable, TextsPrecedencesAndPhraseCodes) {
    struct Row {
        int op;
        const char* text;
        int precedence;
        int cppCode;
    };
    const Row rows[] = {
        {0, "NULL", 0, kCppNone},   {1, " + ", 10, 1},     {2, " - ", 10, 2},     {3, " * ", 11, 3},
        {4, " / ", 11, 4},          {5, " % ", 11, 5},     {6, " & ", 6, 6},      {7, " | ", 4, 7},
        {8, " ^ ", 5, 8},           {9, "++", 0, 12},      {10, "--", 0, 13},     {11, "~", 0, 11},
        {12, " << ", 9, 9},         {13, " >> ", 9, 10},   {14, " & ", 0, kCppNone}, {15, "[", 0, kCppNone},
        {16, "]", 0, kCppNone},     {17, "->", 0, 35},     {18, ".", 0, 34},      {19, " > ", 8, 30},
        {20, " >= ", 8, 31},        {21, " == ", 7, 26},   {22, " != ", 7, 27},   {23, " < ", 8, 32},
        {24, " <= ", 8, 33},        {25, " ? ", 12, 36},   {26, " : ", 0, 37},    {27, "-", 0, kCppNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        EXPECT_STREQ(VarOperatorText(row.op), row.text);
        EXPECT_EQ(VarOperatorPrecedence(row.op), row.precedence);
        EXPECT_EQ(VarOperatorCppCode(row.op), row.cppCode);
    }
    // Codes outside the table, above or below it, give empty text or no phrase code.
    EXPECT_STREQ(VarOperatorText(28), "");
    EXPECT_EQ(VarOperatorCppCode(-1), kCppNone);
}

TEST(VarPrint, EveryBinaryOperatorJoinsTwoLeaves) {
    struct Row {
        int op;
        const char* text;
    };
    const Row rows[] = {
        {kOpAdd, "a + b"},          {kOpSub, "a - b"},        {kOpMul, "a * b"},       {kOpDiv, "a / b"},
        {kOpMod, "a % b"},          {kOpAnd, "a & b"},        {kOpOr, "a | b"},        {kOpXor, "a ^ b"},
        {kOpShl, "a << b"},         {kOpShr, "a >> b"},       {kOpBitTest, "a & b"},   {kOpArrow, "a->b"},
        {kOpDot, "a.b"},            {kOpGreater, "a > b"},    {kOpGreaterEqual, "a >= b"},
        {kOpEqual, "a == b"},       {kOpNotEqual, "a != b"},  {kOpLess, "a < b"},      {kOpLessEqual, "a <= b"},
        {kOpQuestion, "a ? b"},     {kOpColon, "a : b"},
    };
    for (const Row& row : rows) {
        Var chain = Join("a", row.op, "b");
        EXPECT_EQ(chain.Text(), row.text) << row.op;
        // Every joined chain ends in state kVarBuilt, whereas a lone constant is kVarSet.
        EXPECT_EQ(chain.state, kVarBuilt);
    }
}

// Prefixes print before the operand and postfixes after it. A prefix on a sum brackets the sum,
// but not a member access such as a->b.
TEST(VarPrint, UnaryOperators) {
    Var postfixInc = Name("i");
    postfixInc.AppendPostfix(kOpIncrement);
    Var postfixDec = Join("p", kOpArrow, "n");
    postfixDec.AppendPostfix(kOpDecrement);
    struct Row {
        Var chain;
        const char* text;
    };
    const Row rows[] = {
        {Prefix(kOpNegate, Name("a")), "-a"},
        {Prefix(kOpNot, Name("a")), "~a"},
        {Prefix(kOpIncrement, Name("a")), "++a"},
        {Prefix(kOpDecrement, Name("a")), "--a"},
        {postfixInc, "i++"},
        {postfixDec, "p->n--"},
        {Prefix(kOpNegate, Join("a", kOpAdd, "b")), "-(a + b)"},
        {Prefix(kOpNot, Join("a", kOpArrow, "b")), "~a->b"},
        // A second prefix applies to the prefixed operand as a whole.
        {Prefix(kOpNegate, Prefix(kOpNot, Name("a"))), "-(~a)"},
        {Prefix(kOpNot, Prefix(kOpNegate, Join("a", kOpAdd, "b"))), "~(-(a + b))"},
        {Prefix(kOpNegate, Var(-5)), "- -5"},
        // A chain whose head carries a prefix is bracketed before the prefix.
        {Join(Join(Prefix(kOpNegate, Name("a")), kOpAdd, "b"), kOpMul, "c"), "(-a + b) * c"},
        {Join("c", kOpMul, Join(Prefix(kOpNegate, Name("a")), kOpAdd, "b")), "c * (-a + b)"},
        {Join("c", kOpAdd, Join(Prefix(kOpNegate, Name("a")), kOpAdd, "b")), "c + -a + b"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.chain.Text(), row.text);
}

// On the left, a group prints flat when its operator binds tighter, or when it is a run of + or of
// *, or in a * b / c. A left run of - or of / keeps its parentheses, as in (a - b) - c.
// Comparisons follow precedence, so a < b == c is flat while (a == b) == c is not.
TEST(VarPrint, MixedPrecedenceGetsExactlyTheNeededParentheses) {
    // The ":" is appended to the head, so it joins the whole a < b ? c chain, and the comparison
    // condition is then bracketed.
    Var conditional = Join(Join("a", kOpLess, "b"), kOpQuestion, "c");
    conditional.Append(kOpColon, Name("d"));
    struct Row {
        Var chain;
        const char* text;
    };
    const Row rows[] = {
        {Join("a", kOpMul, Join("b", kOpAdd, "c")), "a * (b + c)"},
        {Join("a", kOpAdd, Join("b", kOpSub, "c")), "a + b - c"},
        {Join("a", kOpSub, Join("b", kOpSub, "c")), "a - (b - c)"},
        {Join(Join("a", kOpSub, "b"), kOpSub, "c"), "(a - b) - c"},
        {Join(Join("a", kOpAdd, "b"), kOpAdd, "c"), "a + b + c"},
        {Join(Join("a", kOpAdd, "b"), kOpMul, "c"), "(a + b) * c"},
        {Join(Join("a", kOpMul, "b"), kOpAdd, "c"), "a * b + c"},
        {Join(Join("a", kOpMul, "b"), kOpMul, "c"), "a * b * c"},
        {Join(Join("a", kOpDiv, "b"), kOpDiv, "c"), "(a / b) / c"},
        {Join("a", kOpDiv, Join("b", kOpMul, "c")), "a / (b * c)"},
        {Join("a", kOpMul, Join("b", kOpMul, "c")), "a * b * c"},
        // On the right, equal precedence regroups only for + and for * of *.
        {Join("a", kOpMul, Join("b", kOpDiv, "c")), "a * (b / c)"},
        {Join("a", kOpMul, Join("b", kOpMod, "c")), "a * (b % c)"},
        {Join("a", kOpMul, Join(Join("b", kOpMul, "c"), kOpDiv, "d")), "a * (b * c / d)"},
        {Join("a", kOpMul, Join(Join("b", kOpDiv, "c"), kOpMul, "d")), "a * (b / c) * d"},
        {Join(Join("a", kOpMul, "b"), kOpDiv, "c"), "a * b / c"},
        {Join("a", kOpShl, Join("b", kOpShl, "c")), "a << (b << c)"},
        {Join(Prefix(kOpNot, Name("a")), kOpAnd, "b"), "~a & b"},
        {Join("a", kOpOr, Join("b", kOpAnd, "c")), "a | b & c"},
        {Join(Join("a", kOpOr, "b"), kOpAnd, "c"), "(a | b) & c"},
        {Join(Join("a", kOpXor, "b"), kOpOr, "c"), "a ^ b | c"},
        {Join("a", kOpShl, Join("b", kOpAdd, "c")), "a << b + c"},
        {Join(Join("a", kOpShl, "b"), kOpAdd, "c"), "(a << b) + c"},
        {Join(Join("a", kOpAnd, "b"), kOpEqual, "c"), "(a & b) == c"},
        {Join(Join("a", kOpAdd, "b"), kOpLess, "c"), "a + b < c"},
        {Join(Join("a", kOpLess, "b"), kOpEqual, "c"), "a < b == c"},
        {Join(Join("a", kOpEqual, "b"), kOpEqual, "c"), "(a == b) == c"},
        {conditional, "(a < b) ? c : d"},
        {Join(Prefix(kOpNegate, Join("a", kOpAdd, "b")), kOpMul, "c"), "-(a + b) * c"},
        {Join(Join(Join("a", kOpAdd, "b"), kOpMul, "c"), kOpSub, Join("d", kOpSub, "e")), "(a + b) * c - (d - e)"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.chain.Text(), row.text);
}

// Member and element access bind to the leaf before them, so sums and products around them need no
// brackets. An index prints its own expression with no parentheses.
TEST(VarPrint, MemberAndElementAccess) {
    Var member = Join(Join("p", kOpArrow, "s"), kOpDot, "m");
    Var element = Index(Name("a"), Join("i", kOpAdd, Var(1)));
    Var nested = Index(Join("p", kOpArrow, "items"), Name("i"));
    nested.Append(kOpDot, Name("count"));
    Var twoDimensions = Index(Index(Name("grid"), Name("y")), Name("x"));
    Var memberSum = Join(Join("p", kOpArrow, "x"), kOpAdd, Join("q", kOpArrow, "y"));
    Var dotted = Name("obj");
    // AppendDotted adds the dotted text after one operator, so -> appears once and the dots stay
    // as written.
    dotted.AppendDotted(kOpArrow, "inner.field.bits");
    Var indexThenScaled = Join(Index(Name("a"), Join("i", kOpMul, Var(4))), kOpMul, "k");
    struct Row {
        // The rows hold references, so each chain is printed where it was built.
        Var& chain;
        const char* text;
    };
    Row rows[] = {
        {member, "p->s.m"},
        {element, "a[i + 1]"},
        {nested, "p->items[i].count"},
        {twoDimensions, "grid[y][x]"},
        {memberSum, "p->x + q->y"},
        {dotted, "obj->inner.field.bits"},
        {indexThenScaled, "a[i * 4] * k"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.chain.Text(), row.text);
}

// Constants 0 to 9 print in decimal, larger ones in hex padded to 2, 4 or 8 digits: 10 is 0x0A,
// 256 is 0x0100, 0x12345 is 0x00012345. A negative operand of + or ^ stays decimal. After &, | or
// the bit test it prints as its 32-bit hex pattern, so -8 becomes 0xFFFFFFF8.
TEST(VarPrint, ConstantsByTheConstantRule) {
    struct Row {
        int op;
        int32_t value;
        const char* text;
    };
    const Row rows[] = {
        {kOpAdd, 9, "x + 9"},           {kOpAdd, 10, "x + 0x0A"},         {kOpAdd, -1, "x + -1"},
        {kOpAnd, -1, "x & 0xFFFFFFFF"}, {kOpOr, -2, "x | 0xFFFFFFFE"},    {kOpBitTest, -8, "x & 0xFFFFFFF8"},
        {kOpAdd, 256, "x + 0x0100"},    {kOpSub, 0x12345, "x - 0x00012345"}, {kOpXor, -1, "x ^ -1"},
    };
    for (const Row& row : rows) {
        Var chain = Name("x");
        chain.Append(row.op, row.value);
        EXPECT_EQ(chain.Text(), row.text);
    }
    EXPECT_EQ(Var(7).Text(), "7");
    EXPECT_EQ(Var(-5).Text(), "-5");
    EXPECT_EQ(Var(0xFF).Text(), "0xFF");
    Var named("NULL", kVarConstant);
    EXPECT_EQ(named.Text(), "NULL");  // a constant with a name prints its name
}

// CastChainText prints its text before the chain and brackets a chain of two joined values. A lone
// leaf or a member access takes the text directly, and an empty text leaves the chain bare. A
// method object gets the whole cast bracketed.
TEST(VarPrint, CastsAndDereferences) {
    Var sum = Join("p", kOpAdd, Var(4));
    EXPECT_EQ(CastChainText(sum, "*"), "*(p + 4)");
    EXPECT_EQ(CastChainText(sum, "(char*)"), "(char*)(p + 4)");
    EXPECT_EQ(CastChainText(Name("p"), "*"), "*p");
    EXPECT_EQ(CastChainText(Join("p", kOpArrow, "m"), "(int)"), "(int)p->m");
    EXPECT_EQ(CastChainText(sum, ""), "p + 4");
    Var object("obj", kVarMethodObject);
    EXPECT_EQ(CastChainText(object, "(Base*)"), "((Base*)obj)");

    // A text ending in a pointer or reference mark is bracketed before a
    // member or element is taken from it.
    EXPECT_EQ(Join("p*", kOpArrow, "m").Text(), "(p*)->m");
    // "(Base*)p" ends in a name, not in a mark, so it is printed without extra brackets.
    EXPECT_EQ(Join("(Base*)p", kOpArrow, "m").Text(), "(Base*)p->m");
    // The ")" before the first index closes a "(" that the cast printed in
    // front of the chain opened.
    Var closeFirst = Index(Name("buffer"), Name("i"));
    closeFirst.closeBeforeIndex = 1;
    EXPECT_EQ(CastChainText(closeFirst, "((char*)"), "((char*)buffer)[i]");
}

// Printing an empty or unknown element gives a placeholder word and logs a warning. Take returns
// what was logged since the previous Take, so the final empty string shows a name leaf logs
// nothing.
TEST(VarPrint, EmptyAndUnknownWarn) {
    varstest::WarningCapture warnings;
    Var empty;
    EXPECT_EQ(empty.Text(), "empty");
    EXPECT_EQ(warnings.Take(), "Warn:  Var: Variable is empty!\n");
    Var unknown;
    unknown.state = kVarUnknown;
    EXPECT_EQ(unknown.Text(), "unknown");
    EXPECT_EQ(warnings.Take(), "Warn:  Var: Variable is unknown!\n");
    EXPECT_EQ(Name("eax").Text(), "eax");
    EXPECT_EQ(warnings.Take(), "");
}

// A phrase list standing in for the statement side.
class FakePhrases : public VarPhraseList {
public:
    // When a counter is given, each live list adds one to it, so the test can check that every
    // list is destroyed.
    explicit FakePhrases(std::string text, int* live = nullptr) : text_(std::move(text)), live_(live) {
        if (live_) ++*live_;
    }
    ~FakePhrases() override {
        if (live_) --*live_;
    }
    std::string Text() override { return text_; }
    // Each copy shares the counter, so copies count as live lists too.
    VarPhraseList* Copy() const override { return new FakePhrases(text_, live_); }
    void Wrap() override { text_ = "(" + text_ + ")"; }
    bool FindVariable(const std::string&, Var**) override { return false; }

private:
    std::string text_;
    int* live_;
};

class FakeSource : public VarPhraseSource {
public:
    // Counts requests. Each list made reads f(x) and has no counter.
    VarPhraseList* MakePhraseList() override {
        ++made;
        return new FakePhrases("f(x)");
    }
    int made = 0;
};

TEST(VarPrint, PhraseLeaves) {
    int live = 0;
    {
        // The call leaf asks its phraseSource for a list only on first printing and reuses it
        // afterwards.
        Var call("func", kVarCall);
        FakeSource source;
        call.phraseSource = &source;
        EXPECT_EQ(call.Text(), "f(x)");
        EXPECT_EQ(call.Text(), "f(x)");
        EXPECT_EQ(source.made, 1);  // made once, then kept

        // A conditional leaf at the start of a longer chain is bracketed.
        Var conditional("cond", kVarPhraseSplit);
        conditional.phrase = new FakePhrases("c ? a : b", &live);
        EXPECT_EQ(conditional.Text(), "c ? a : b");
        Var sum = Name("x");
        sum.Append(kOpAdd, 1);
        // Substitution brackets the conditional when an operator follows it, and the target gets a
        // list of its own, as the live count shows.
        sum.Substitute(conditional);
        EXPECT_EQ(sum.Text(), "(c ? a : b) + 1");
        Var later = Join("y", kOpSub, "x");
        later.next->Substitute(conditional);
        EXPECT_EQ(later.Text(), "y - (c ? a : b)");
        // Three lists are alive: the conditional's own and one in each chain it was substituted
        // into.
        EXPECT_EQ(live, 3);

        // Joined by an operator, the conditional leaf is bracketed on either side.
        Var head = conditional;
        head.Append(kOpAdd, 1);
        // Whether the conditional leaf heads the chain or is the operand, the operator beside it
        // brackets it.
        EXPECT_EQ(head.Text(), "(c ? a : b) + 1");
        Var operand = Name("x");
        operand.Append(kOpMul, conditional);
        EXPECT_EQ(operand.Text(), "x * (c ? a : b)");
        // A leaf standing for a split expression takes a prefix as a whole.
        Var split("phrase", kVarName);
        split.phrase = new FakePhrases("a + b", &live);
        // The leaf stands for a whole split expression, so the prefix brackets it even though the
        // leaf's kind is a name.
        split.AppendPrefix(kOpNot);
        EXPECT_EQ(split.Text(), "~(a + b)");
    }
    EXPECT_EQ(live, 0);  // every copy of a list is released with its element
}

}  // namespace
