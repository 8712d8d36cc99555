// The phrase list: contents and their references, bracket groups, wrapping,
// the queries of the rewrite passes, the broadcasts, the folding of a
// null-guarded pointer, and the cut of deep nesting.
#include <gtest/gtest.h>

#include <string>

#include "cpp/PhraseDepth.h"
#include "cpp/vCppFunctionCall.h"
#include "symbols/vMsSymType.h"
#include "tests/cpp_phrases/PhraseTestSupport.h"

using namespace phrasetest;

namespace {

// Joins a and b with an addition inside one Var, so the single variable phrase it returns prints
// as "a + b" and counts as an operation at top level, as the WrapIfTopLevel rows show.
vCppVariable* Sum(const char* a, const char* b) {
    Var chain(a, kVarName);
    chain.Append(kOpAdd, Var(b, kVarName));
    return new vCppVariable(chain);
}

// Traced: the three phrases become four with x appended at index 3, RemoveAt(3) takes x away
// again, and RemoveAt(-1) changes nothing, so "a = 1" is left.
TEST(PhraseList, ContentsAndTextWithSemicolon) {
    vPhraseList list;
    Fill(list, {Variable("a"), Operator(kCppAssign), new vCppVariable(1)});
    list.InsertAt(99, Variable("x"));  // past the end: appended
    list.RemoveAt(3);
    list.RemoveAt(-1);                 // out of range: nothing
    list.semicolon = 1;
    EXPECT_EQ(list.Text(), "a = 1;");
    list.InsertAt(0, new vCppOperator(kCppReturn, 0));
    list.InsertAt(1, new vCppPunctuator(kPunctBlank));
    EXPECT_EQ(list.Text(), "return a = 1;");

    vPhraseList copy;
    copy.AppendAll(list);
    // The copy is first [return, blank, a, =, 1]; inserting the list at index 1 gives [return,
    // return, blank, a, =, 1, blank, a, =, 1]. Its text has no semicolon, because the flag set on
    // the list does not come along with its phrases.
    copy.InsertAll(1, list);
    EXPECT_EQ(copy.Text(), "returnreturn a = 1 a = 1");
    // Index 2 of the list is "a": one reference from the list and two from the copy, which holds
    // it twice.
    EXPECT_EQ(list.At(2)->RefCount(), 3);
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(list.At(2)->RefCount(), 1);
    // Appending a list to itself takes the five phrases as they were before the call, so the count
    // is 10. Each phrase is held twice by the same list, hence a reference count of 2.
    list.AppendAll(list);  // itself: every phrase twice
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.At(0)->RefCount(), 2);
}

// A list holds a reference on each phrase it takes, so deleting one list only drops its own
// reference and leaves the phrase alive in the other.
TEST(PhraseList, APhraseSharedByTwoListsSurvivesTheFirst) {
    auto* first = new vPhraseList;
    vCppVariable* shared = Variable("shared");
    first->Append(shared);
    vPhraseList second;
    second.AppendAll(*first);
    EXPECT_EQ(shared->RefCount(), 2);
    delete first;
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_EQ(second.Text(), "shared");

    // A copy made for a Var holds references of its own.
    VarPhraseList* copy = second.Copy();
    EXPECT_EQ(shared->RefCount(), 2);
    delete copy;
    EXPECT_EQ(shared->RefCount(), 1);
}

TEST(PhraseList, BracketGroups) {
    vPhraseList list;
    list.OpenBrackets(2);  // empty list: one group
    EXPECT_EQ(list.Count(), 1);
    list.Clear();

    Fill(list, {Open(1), Variable("a"), Close(1)});
    // Opening and closing brackets raise the counts of the groups already at the ends instead of
    // adding phrases. The list keeps three phrases, with an opening count of 3 and a closing count
    // of 2, and it counts as wrapped though the two counts differ.
    list.OpenBrackets(2);
    list.CloseBrackets(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(static_cast<vCppPunctuator*>(list.At(0))->count, 3);
    EXPECT_EQ(list.Text(), "(((a))");
    EXPECT_TRUE(list.IsWrapped());
    // Each StripOuter takes one bracket from each end: (3,2) becomes (2,1), then (1,0) and then
    // (0,0). A group is removed once its count is 0, and a list without groups is left as it is.
    list.StripOuter();
    EXPECT_EQ(list.Text(), "((a)");
    list.StripOuter();
    list.StripOuter();  // the closing group goes when it reaches 0
    EXPECT_EQ(list.Text(), "a");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.IsWrapped());
    list.StripOuter();
    EXPECT_EQ(list.Text(), "a");

    // A group of count 0 is no group: brackets go in front of it.
    vPhraseList empty;
    Fill(empty, {Open(0), Variable("b")});
    EXPECT_FALSE(empty.IsWrapped());
    empty.Wrap();
    // The four phrases are the new opening group, the group of count 0, b and the new closing
    // group.
    EXPECT_EQ(empty.Count(), 4);
    EXPECT_EQ(empty.Text(), "(b)");
}

// A true answer means the whole list is one operation, and it ends enclosed in brackets. When one
// group already encloses the whole list, nothing is added. A single operand, a unary or member
// access, an already doubled group and an empty list give false and stay unchanged.
TEST(PhraseList, WrapIfTopLevel) {
    struct Row {
        const char* name;
        std::initializer_list<vPhrase*> phrases;
        bool answer;
        const char* text;
    };
    const Row rows[] = {
        {"a + b", {Variable("a"), Operator(kCppAdd), Variable("b")}, true, "(a + b)"},
        {"(a + b)", {Open(1), Variable("a"), Operator(kCppAdd), Variable("b"), Close(1)}, true, "(a + b)"},
        {"(a) + (b)", {Open(1), Variable("a"), Close(1), Operator(kCppAdd), Open(1), Variable("b"), Close(1)}, true,
         "((a) + (b))"},
        {"variable a + b", {Sum("a", "b")}, true, "(a + b)"},
        {"(variable a + b)", {Open(1), Sum("a", "b"), Close(1)}, true, "(a + b)"},
        {"a", {Variable("a")}, false, "a"},
        {"((a))", {Open(2), Variable("a"), Close(2)}, false, "((a))"},
        {"!a", {new vCppOperator(kCppLogicalNot, 0), Variable("a")}, false, "!a"},
        {"a.b", {Variable("a"), new vCppOperator(kCppDot, 0), Variable("b")}, false, "a.b"},
        {"empty", {}, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vPhraseList list;
        Fill(list, row.phrases);
        EXPECT_EQ(list.WrapIfTopLevel(), row.answer);
        EXPECT_EQ(list.Text(), row.text);
    }
}

// These queries read the shape of a whole line: goto then a label, or a label then a colon, or
// exactly variable, plain assignment, variable. On a match the label number or the two variables
// come back through the pointers.
TEST(PhraseList, QueriesOfTheRewritePasses) {
    vPhraseList jump;
    Fill(jump, {new vCppOperator(kCppGoto, 0), new vCppLabels(5)});
    int32_t label = -1;
    EXPECT_TRUE(jump.IsGotoLabel(&label));
    EXPECT_EQ(label, 5);
    EXPECT_FALSE(jump.IsLabel(&label));
    EXPECT_TRUE(jump.HasOperator(kCppGoto));
    EXPECT_FALSE(jump.HasOperator(kCppAssign));

    vPhraseList labelled;
    Fill(labelled, {new vCppLabels(8), new vCppPunctuator(kPunctColon)});
    EXPECT_TRUE(labelled.IsLabel(&label));
    EXPECT_EQ(label, 8);
    EXPECT_FALSE(labelled.IsGotoLabel(&label));

    vPhraseList copy;
    vCppVariable* a = Variable("a");
    vCppVariable* b = Variable("b");
    Fill(copy, {a, Operator(kCppAssign), b});
    vCppVariable* left = nullptr;
    vCppVariable* right = nullptr;
    EXPECT_TRUE(copy.IsVarOpVar(&left, &right));
    EXPECT_EQ(left, a);
    EXPECT_EQ(right, b);
    copy.semicolon = 1;  // the flag is no phrase
    EXPECT_TRUE(copy.IsVarOpVar(&left, &right));

    vPhraseList update;
    Fill(update, {Variable("a"), Operator(kCppAddAssign), Variable("b")});
    // A compound assignment or a longer expression is not a plain copy, so both give false.
    EXPECT_FALSE(update.IsVarOpVar(&left, &right));
    vPhraseList longer;
    Fill(longer, {Variable("a"), Operator(kCppAssign), Variable("b"), Operator(kCppAdd), Variable("c")});
    EXPECT_FALSE(longer.IsVarOpVar(&left, &right));
    vPhraseList empty;
    EXPECT_FALSE(empty.IsLabel(&label));
    EXPECT_FALSE(empty.IsGotoLabel(&label));
}

// PrepareAll picks the operator for each arrow by the type of its left variable. An object of a
// user-defined type gets a dot (infix 0), while a pointer to that type keeps the arrow (infix 1).
TEST(PhraseList, ObjectsReachTheirMembersWithADot) {
    vMsSymType registry;
    registry.CreateStandardTypes();
    vSymType* shape = registry.CreateUDT("Shape", 4, 0, 0, true);

    vCppVariable* object = Variable("s");
    object->var.typeRef.type = shape;
    vCppVariable* pointer = Variable("p");
    pointer->var.typeRef.type = registry.CreatePointer(shape, true);
    vPhraseList list;
    Fill(list, {object, Operator(kCppArrow), Variable("kind"), Operator(kCppAdd), pointer, Operator(kCppArrow),
                Variable("kind")});
    list.PrepareAll();
    EXPECT_EQ(list.Text(), "s.kind + p->kind");
    EXPECT_EQ(static_cast<vCppOperator*>(list.At(1))->infix, 0);
    EXPECT_EQ(static_cast<vCppOperator*>(list.At(5))->infix, 1);
}

// `a ? b : c` as the six phrases the split of a conditional expression gives.
vPhraseList* Conditional(const Var& a, const Var& b, const Var& c) {
    auto* list = new vPhraseList;
    Fill(*list, {Open(0), new vCppVariable(a), Operator(kCppQuestion), new vCppVariable(b), Operator(kCppColon),
                 new vCppVariable(c)});
    return list;
}

TEST(PhraseList, SimplifyConditionalFoldsANullGuardedPointer) {
    struct Row {
        Var a, b, c;
        bool folds;
    };
    // A fold needs three things: c is the number 0, and b is either the vftable reached from this
    // or a cast of the very pointer tested in a. The last row fails because c is a named variable,
    // not a number.
    const Row rows[] = {
        {Var("this", kVarThis), Var("vftable", kVarName), Var(0), true},
        {Var("pShape", kVarName), Var("(Base*)pShape", kVarName), Var(0), true},
        {Var("this", kVarThis), Var("vftable", kVarName), Var(1), false},       // not 0
        {Var("this", kVarThis), Var("count", kVarName), Var(0), false},         // not the table
        {Var("p", kVarName), Var("(Base*)q", kVarName), Var(0), false},         // another pointer
        {Var("p", kVarName), Var("(Base*)p", kVarName), Var("zero", kVarName), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.b.name);
        Var target("phrase", kVarPhraseSplit);
        target.phrase = Conditional(row.a, row.b, row.c);
        vPhraseList* list = static_cast<vPhraseList*>(target.phrase);
        vPhrase* a = list->At(1);
        a->AddRef();
        EXPECT_EQ(list->SimplifyConditional(target), row.folds);
        if (row.folds) {
            EXPECT_EQ(target.phrase, nullptr);
            EXPECT_EQ(target.name, row.a.name);
            EXPECT_EQ(target.kind, kVarPhraseSplit);  // the target keeps its kind
            EXPECT_EQ(a->RefCount(), 1);              // the list let go of A
        } else {
            EXPECT_EQ(target.phrase, list);
            EXPECT_EQ(a->RefCount(), 2);
        }
        a->Release();
    }

    // Only six phrases fold.
    vPhraseList* five = Conditional(Var("this", kVarThis), Var("vftable", kVarName), Var(0));
    five->RemoveAt(0);
    Var target;
    EXPECT_FALSE(five->SimplifyConditional(target));
    delete five;

    // A list the target does not hold is deleted by the fold.
    Var other("x", kVarName);
    EXPECT_TRUE(Conditional(Var("this", kVarThis), Var("vftable", kVarName), Var(0))->SimplifyConditional(other));
    EXPECT_EQ(other.name, "this");
    EXPECT_EQ(other.kind, kVarName);
}

// ToVar puts the call inside the result variable, and Release drops the builder's own reference.
// The line then holds the call only through that variable, with a + b nested in its argument.
TEST(PhraseList, BroadcastsReachNestedVariables) {
    // f(a + b) as a variable holding the call, inside a line.
    auto* call = new vCppFunctionCall(0);
    call->name = "f";
    call->arguments.push_back(Sum("a", "b"));
    auto* result = new vCppVariable;
    call->ToVar(result->var);
    call->Release();
    vPhraseList line;
    Fill(line, {Variable("x"), Operator(kCppAssign), result});
    EXPECT_EQ(line.Text(), "x = f(a + b)");
    EXPECT_EQ(line.RefreshAll(), 0);

    Var* found = nullptr;
    ASSERT_TRUE(line.FindVariable("b", &found));
    found->name = "c";
    // The rename is not seen in the text until RefreshAll, which reports one changed variable. A
    // second RefreshAll reports none, because nothing has changed since.
    EXPECT_EQ(line.RefreshAll(), 1);
    EXPECT_EQ(line.Text(), "x = f(a + c)");
    EXPECT_EQ(line.RefreshAll(), 0);
    // A failed search clears the out pointer to null.
    EXPECT_FALSE(line.FindVariable("missing", &found));
    EXPECT_EQ(found, nullptr);
}

// `f(f(...f(x)...))` nested `levels` deep: each call is the operand of a
// variable whose phrase list holds the call.
vPhrase* NestedCalls(int levels) {
    vPhrase* inner = Variable("x");
    for (int i = 0; i < levels; ++i) {
        auto* call = new vCppFunctionCall(0);
        call->name = "f";
        call->arguments.push_back(inner);
        auto* result = new vCppVariable;
        call->ToVar(result->var);
        call->Release();
        inner = result;
    }
    return inner;
}

// At 1000 levels the text stops after kMaxDepth - 1 calls with "...)". Each walk that reaches the
// cut logs one warning: Text, FindVariable, RefreshAll and PrepareAll give four in all. The search
// for x fails because x lies below the cut.
TEST(PhraseList, DeepNestingIsCutWithOneWarningPerWalk) {
    Warnings warnings;
    vPhraseList line;
    line.Append(NestedCalls(1000));
    std::string text = line.Text();
    std::string open;
    for (int i = 0; i < PhraseDepth::kMaxDepth - 1; ++i) open += "f(";
    EXPECT_EQ(text.rfind(open + "...)", 0), 0u) << text.substr(0, 40);
    ASSERT_EQ(Warnings::Lines().size(), 1u);
    EXPECT_NE(Warnings::Lines()[0].find("Phrase: "), std::string::npos) << Warnings::Lines()[0];
    Var* found = nullptr;
    EXPECT_FALSE(line.FindVariable("x", &found));
    line.RefreshAll();
    line.PrepareAll();
    EXPECT_EQ(Warnings::Lines().size(), 4u);
    line.Clear();  // released without deep recursion
}

// At 150 levels each level adds "f(" and ")", three characters, and x adds one: 150 * 3 + 1 = 451.
// No warning is logged.
TEST(PhraseList, NestingBelowTheCutIsWhole) {
    Warnings warnings;
    vPhraseList line;
    line.Append(NestedCalls(150));
    std::string text = line.Text();
    EXPECT_EQ(text.size(), 150 * 3 + 1);
    EXPECT_NE(text.find("f(x)"), std::string::npos);
    Var* found = nullptr;
    EXPECT_TRUE(line.FindVariable("x", &found));
    EXPECT_TRUE(Warnings::Lines().empty());
}

}  // namespace
