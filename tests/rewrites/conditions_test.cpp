// The condition passes of group "c04" on line lists built by hand: nested
// tests joined by &&, boolean and ?: assignments from both branches of an
// `if`, the null test around a deleting destructor, and || and && rebuilt
// from gotos. Each case checks the pass's answer and the indented lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/ConditionRewrites.h"
#include "rewrites/RewritePasses.h"
#include "tests/rewrites/RewriteTestLines.h"
#include "vars/Var.h"

namespace {

using namespace rewritetest;

// A Case names the pass to run, the answer it must give and the lines expected afterwards, so the
// same check covers each pass.
struct Case {
    const char* what;
    std::function<std::vector<LineAt>()> lines;
    bool (*pass)(RewriteFunction&);
    bool changed;
    std::vector<std::string> expected;
};

// IndentedTexts indents two spaces per depth, as the expectations show, so a case checks both the
// nesting the pass leaves and the text.
void Check(const Case& row) {
    SCOPED_TRACE(row.what);
    StatementList code;
    FillAt(code, row.lines());
    RewriteFunction function{code};
    EXPECT_EQ(row.pass(function), row.changed);
    EXPECT_EQ(IndentedTexts(code), row.expected);
}

// Shared plain-name variables that the cases combine into conditions and assignments.
const Var a = Name("a");
const Var b = Name("b");
const Var c = Name("c");
const Var x = Name("x");
const Var y = Name("y");

// A call with no arguments, printed as "s();", standing for any ordinary statement.
vPhraseList* Statement(const char* name) { return Call(name, {}); }

// A bare return with its semicolon, printed as "return;", which the FoldGuardedDelete cases need
// after the guarded call.
vPhraseList* Return() {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppReturn));
    list->semicolon = 1;
    return list;
}

// `if((left > 1) && (right < 2))` with the two operators given.
vPhraseList* IfBoth(const Var& left, int leftOp, const Var& right, int rightOp) {
    // Each comparison is against a constant, 1 on the left and 2 on the right, and both sides are
    // in brackets. The case that negates this condition shows each part negated in its own
    // brackets.
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppIf));
    list->Append(new vCppPunctuator(kPunctOpen, 2));
    AppendVariable(*list, left);
    list->Append(InfixPhrase(leftOp));
    AppendVariable(*list, Var(1));
    list->Append(new vCppPunctuator(kPunctClose, 1));
    list->Append(InfixPhrase(kCppLogicalAnd));
    list->Append(new vCppPunctuator(kPunctOpen, 1));
    AppendVariable(*list, right);
    list->Append(InfixPhrase(rightOp));
    AppendVariable(*list, Var(2));
    list->Append(new vCppPunctuator(kPunctClose, 2));
    return list;
}

TEST(ConditionPasses, NestedTestsJoinOnlyWhenTheInnerTestIsTheWholeBody) {
    const Case cases[] = {
        {"comparisons",
         [] {
             // Comparisons keep their own brackets inside the joined test. The nested if is the
             // whole body of the outer one, so the two become one test, and s moves up to depth
             // one.
             return std::vector<LineAt>{{0, IfCompare(a, kCppGreater, Var(1))},
                                        {1, IfCompare(b, kCppLess, Var(2))},
                                        {2, Statement("s")},
                                        {0, Statement("t")}};
         },
         MergeNestedIfs, true, {"if((a > 1) && (b < 2))", "  s();", "t();"}},
        {"plain truth values",
         [] { return std::vector<LineAt>{{0, If(a)}, {1, If(b)}, {2, Statement("s")}}; }, MergeNestedIfs, true,
         {"if(a && b)", "  s();"}},
        {"three levels join into one list",
         [] {
             // Three levels reduce to one test with two && joins; t at depth zero is outside every
             // body and stays.
             return std::vector<LineAt>{{0, IfCompare(a, kCppGreater, Var(1))},
                                        {1, IfCompare(b, kCppLess, Var(2))},
                                        {2, IfCompare(c, kCppEqual, Var(3))},
                                        {3, Statement("s")},
                                        {0, Statement("t")}};
         },
         MergeNestedIfs, true, {"if((a > 1) && (b < 2) && (c == 3))", "  s();", "t();"}},
        {"a further statement in the outer body",
         [] {
             // t at depth one is a second statement in the outer body, so the inner test is not
             // the whole body and nothing joins.
             return std::vector<LineAt>{
                 {0, If(a)}, {1, If(b)}, {2, Statement("s")}, {1, Statement("t")}, {0, Statement("u")}};
         },
         MergeNestedIfs, false, {"if(a)", "  if(b)", "    s();", "  t();", "u();"}},
        {"the inner test has an else",
         [] {
             return std::vector<LineAt>{{0, If(a)}, {1, If(b)}, {2, Statement("s")}, {1, Else()},
                                        {2, Statement("t")}, {0, Statement("u")}};
         },
         MergeNestedIfs, false, {"if(a)", "  if(b)", "    s();", "  else", "    t();", "u();"}},
        {"the outer test has an else",
         [] {
             return std::vector<LineAt>{{0, If(a)}, {1, If(b)}, {2, Statement("s")}, {0, Else()},
                                        {1, Statement("t")}};
         },
         MergeNestedIfs, false, {"if(a)", "  if(b)", "    s();", "else", "  t();"}},
        {"an inner goto into the outer else",
         [] {
             // Trace: the goto to label 3 jumps into the outer else. When a > 1 and b < 2, control
             // reaches t, the same as when a is false. So the inner test is negated to b >= 2 and
             // joined, s becomes the body, and label 3 is removed.
             return std::vector<LineAt>{{0, IfCompare(a, kCppGreater, Var(1))},
                                        {1, IfCompare(b, kCppLess, Var(2))},
                                        {2, Goto(3)},
                                        {1, Statement("s")},
                                        {0, Else()},
                                        {1, LabelLine(3)},
                                        {1, Statement("t")},
                                        {0, Statement("u")}};
         },
         MergeNestedIfs, true, {"if((a > 1) && (b >= 2))", "  s();", "else", "  t();", "u();"}},
        {"an inner goto elsewhere with more in the outer body",
         [] {
             // Label 3 sits after the if with s in between rather than in an else, so jumping to
             // it is not the else path, and the lines stay unchanged.
             return std::vector<LineAt>{{0, If(a)},         {1, If(b)},         {2, Goto(3)},
                                        {1, Statement("s")}, {0, LabelLine(3)}, {0, Statement("t")}};
         },
         MergeNestedIfs, false, {"if(a)", "  if(b)", "    goto label_3;", "  s();", "label_3:", "t();"}},
        {"an inner goto into the outer else at a label of the left margin",
         [] {
             // Labels at depth -1 print at the left margin. Label 3 goes with the only goto to it,
             // while label 4 stays at the margin. A plain truth value is negated with ! and needs
             // no brackets.
             return std::vector<LineAt>{{0, If(a)},          {1, If(b)},          {2, Goto(3)},
                                        {1, Statement("s")}, {0, Else()},         {-1, LabelLine(4)},
                                        {-1, LabelLine(3)},  {1, Statement("t")}, {0, Statement("u")}};
         },
         MergeNestedIfs, true, {"if(a && !b)", "  s();", "else", "label_4:", "  t();", "u();"}},
        {"an inner goto as the whole body before a label",
         [] {
             // When the goto is the whole inner body, the tests join under && and the goto stays
             // as the body. Label 7 after it is kept.
             return std::vector<LineAt>{{0, If(a)}, {1, If(b)}, {2, Goto(3)}, {-1, LabelLine(7)}, {0, Statement("s")}};
         },
         MergeNestedIfs, true, {"if(a && b)", "  goto label_3;", "label_7:", "s();"}},
        {"an inner goto as the whole body",
         [] {
             // The target label after the if is kept because the goto still refers to it.
             return std::vector<LineAt>{{0, If(a)}, {1, If(b)}, {2, Goto(3)}, {0, Statement("s")}, {0, LabelLine(3)}};
         },
         MergeNestedIfs, true, {"if(a && b)", "  goto label_3;", "s();", "label_3:"}},
    };
    for (const Case& row : cases) Check(row);
}

TEST(ConditionPasses, BothBranchesAssigningOneVariableBecomeOneAssignment) {
    const Case cases[] = {
        {"true then false",
         [] {
             // The branches assign 1 and then 0 to the same x, so x takes the comparison itself.
             return std::vector<LineAt>{{0, IfCompare(a, kCppEqual, b)}, {1, Assign(x, Var(1))}, {0, Else()},
                                        {1, Assign(x, Var(0))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = a == b;", "y = x;"}},
        {"false then true negates the comparison",
         [] {
             // 0 in the if branch and 1 in the else give the opposite comparison, == turned into
             // !=.
             return std::vector<LineAt>{{0, IfCompare(a, kCppEqual, b)}, {1, Assign(x, Var(0))}, {0, Else()},
                                        {1, Assign(x, Var(1))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = a != b;", "y = x;"}},
        {"a truth value is compared with zero",
         [] {
             // A bare truth value becomes a comparison with zero, a != 0.
             return std::vector<LineAt>{
                 {0, If(a)}, {1, Assign(x, Var(1))}, {0, Else()}, {1, Assign(x, Var(0))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = a != 0;", "y = x;"}},
        {"a truth value with an operator of its own is bracketed before the comparison",
         [] {
             // The value a & 1 carries its own operator, so it is bracketed before != 0 is added.
             return std::vector<LineAt>{{0, If(Join(a, kOpAnd, 1))}, {1, Assign(x, Var(1))}, {0, Else()},
                                        {1, Assign(x, Var(0))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = (a & 1) != 0;", "y = x;"}},
        {"a negated truth value",
         [] {
             // A bare truth value with 0 first is negated with !, without a comparison.
             return std::vector<LineAt>{
                 {0, If(a)}, {1, Assign(x, Var(0))}, {0, Else()}, {1, Assign(x, Var(1))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = !a;", "y = x;"}},
        {"a negated truth value with an operator of its own is bracketed",
         [] {
             return std::vector<LineAt>{{0, If(Join(a, kOpAnd, 1))}, {1, Assign(x, Var(0))}, {0, Else()},
                                        {1, Assign(x, Var(1))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = !(a & 1);", "y = x;"}},
        {"a joined condition negates each part",
         [] {
             // Negating ((a > 1) && (b <= 2)) flips each comparison and turns && into ||, giving
             // (a <= 1) || (b > 2).
             return std::vector<LineAt>{{0, IfBoth(a, kCppGreater, b, kCppLessEqual)}, {1, Assign(x, Var(0))},
                                        {0, Else()}, {1, Assign(x, Var(1))}, {0, Assign(y, x)}};
         },
         IfElseToBool, true, {"x = (a <= 1) || (b > 2);", "y = x;"}},
        {"two different variables",
         [] {
             // The branches assign x and y, not one variable, so the if stays.
             return std::vector<LineAt>{
                 {0, If(a)}, {1, Assign(x, Var(1))}, {0, Else()}, {1, Assign(y, Var(0))}, {0, Assign(y, x)}};
         },
         IfElseToBool, false, {"if(a)", "  x = 1;", "else", "  y = 0;", "y = x;"}},
        {"the same constant twice",
         [] {
             // Both branches store 1, so no truth value fits and the lines stay.
             return std::vector<LineAt>{
                 {0, If(a)}, {1, Assign(x, Var(1))}, {0, Else()}, {1, Assign(x, Var(1))}, {0, Assign(y, x)}};
         },
         IfElseToBool, false, {"if(a)", "  x = 1;", "else", "  x = 1;", "y = x;"}},
        {"an else branch of two lines",
         [] {
             // The else branch holds a second line, y = x, so it is not a single assignment and
             // nothing is folded.
             return std::vector<LineAt>{{0, If(a)},           {1, Assign(x, Var(1))}, {0, Else()},
                                        {1, Assign(x, Var(0))}, {1, Assign(y, x)},     {0, Assign(y, x)}};
         },
         IfElseToBool, false, {"if(a)", "  x = 1;", "else", "  x = 0;", "  y = x;", "y = x;"}},
        {"a choice of two values",
         [] {
             // Two values that are not 0 and 1 go to IfElseToTernary, which brackets the
             // comparison before the ?.
             return std::vector<LineAt>{{0, IfCompare(c, kCppGreater, Var(0))}, {1, Assign(x, a)}, {0, Else()},
                                        {1, Assign(x, b)}, {0, Assign(y, x)}};
         },
         IfElseToTernary, true, {"x = (c > 0) ? a : b;", "y = x;"}},
        {"a choice for two variables",
         [] {
             // The ternary needs one target, so assigning x in one branch and y in the other
             // leaves the if.
             return std::vector<LineAt>{
                 {0, If(c)}, {1, Assign(x, a)}, {0, Else()}, {1, Assign(y, b)}, {0, Assign(y, x)}};
         },
         IfElseToTernary, false, {"if(c)", "  x = a;", "else", "  y = b;", "y = x;"}},
    };
    for (const Case& row : cases) Check(row);
}

// `x = p->`scalar deleting destructor'(1)`: the call as the value of x.
Var DeletingCall(const char* name) {
    Var value("func", kVarCall);
    value.state = kVarSet;
    vPhraseList* nested = Call(name, {new vCppVariable(1)});
    nested->semicolon = 0;
    value.phrase = nested;
    return value;
}

TEST(ConditionPasses, TheNullTestAroundADeletingDestructorGoes) {
    const Case cases[] = {
        {"scalar, with an else",
         [] {
             // Trace: if(a) x = the deleting destructor; else x = 0. The test, the else and both
             // assignments go, leaving the call alone as a statement, followed by t.
             return std::vector<LineAt>{{0, If(a)},
                                        {1, Assign(x, DeletingCall("`scalar deleting destructor'"))},
                                        {0, Else()},
                                        {1, Assign(x, Var(0))},
                                        {0, Statement("t")}};
         },
         FoldGuardedDelete, true, {"`scalar deleting destructor'(1);", "t();"}},
        {"vector, before a return",
         [] {
             // The null assignment stands after the if's return and before a second return. The
             // pattern folds to the call and one return.
             return std::vector<LineAt>{{0, If(a)},
                                        {1, Assign(x, DeletingCall("`vector deleting destructor'"))},
                                        {0, Return()},
                                        {0, Assign(x, Var(0))},
                                        {0, Return()}};
         },
         FoldGuardedDelete, true, {"`vector deleting destructor'(1);", "return;"}},
        {"a statement after the null assignment instead of a return",
         [] {
             // t follows the null assignment where the case above has a return, so the pattern
             // does not match and the lines are unchanged.
             return std::vector<LineAt>{{0, If(a)},
                                        {1, Assign(x, DeletingCall("`vector deleting destructor'"))},
                                        {0, Return()},
                                        {0, Assign(x, Var(0))},
                                        {0, Statement("t")}};
         },
         FoldGuardedDelete, false,
         {"if(a)", "  x = `vector deleting destructor'(1);", "return;", "x = 0;", "t();"}},
        {"any other call",
         [] {
             // The called name is not one of the deleting destructors, so the guard stays.
             return std::vector<LineAt>{{0, If(a)},
                                        {1, Assign(x, DeletingCall("release"))},
                                        {0, Else()},
                                        {1, Assign(x, Var(0))},
                                        {0, Statement("t")}};
         },
         FoldGuardedDelete, false, {"if(a)", "  x = release(1);", "else", "  x = 0;", "t();"}},
        {"a null assignment to another variable",
         [] {
             // The null is stored into y, not x, so the two branches do not pair up.
             return std::vector<LineAt>{{0, If(a)},
                                        {1, Assign(x, DeletingCall("`scalar deleting destructor'"))},
                                        {0, Else()},
                                        {1, Assign(y, Var(0))},
                                        {0, Statement("t")}};
         },
         FoldGuardedDelete, false,
         {"if(a)", "  x = `scalar deleting destructor'(1);", "else", "  y = 0;", "t();"}},
    };
    for (const Case& row : cases) Check(row);
}

TEST(ConditionPasses, GotosOverAndIntoASecondTestBecomeOrAndAnd) {
    const Case cases[] = {
        {"a goto into the second body",
         [] {
             // Trace: when a > 1 the goto jumps straight to s, and otherwise s runs when b < 2, so
             // the two tests join with || and label 5 goes.
             return std::vector<LineAt>{{0, IfCompare(a, kCppGreater, Var(1))}, {1, Goto(5)},
                                        {0, IfCompare(b, kCppLess, Var(2))},    {1, LabelLine(5)},
                                        {1, Statement("s")},                   {0, Statement("t")}};
         },
         MergeGotoOr, true, {"if((a > 1) || (b < 2))", "  s();", "t();"}},
        {"a chain of gotos into the last body",
         [] {
             // Two gotos to the same label join three tests with || in one pass.
             return std::vector<LineAt>{{0, If(a)}, {1, Goto(5)},       {0, If(b)},          {1, Goto(5)},
                                        {0, If(c)}, {1, LabelLine(5)}, {1, Statement("s")}, {0, Statement("t")}};
         },
         MergeGotoOr, true, {"if(a || b || c)", "  s();", "t();"}},
        {"a label that another goto still needs",
         [] {
             // The final goto still targets label 5, so the label stays inside the merged body
             // while the first goto is removed.
             return std::vector<LineAt>{{0, If(a)},         {1, Goto(5)},        {0, If(b)},
                                        {1, LabelLine(5)}, {1, Statement("s")}, {0, Goto(5)}};
         },
         MergeGotoOr, true, {"if(a || b)", "  label_5:", "  s();", "goto label_5;"}},
        {"a goto over the second test",
         [] {
             // The goto jumps past the second if to its end, so s runs only when a > 1 is false
             // and b < 2 holds. The first test is negated to a <= 1 and joined with &&.
             return std::vector<LineAt>{{0, IfCompare(a, kCppGreater, Var(1))}, {1, Goto(5)},
                                        {0, IfCompare(b, kCppLess, Var(2))},    {1, Statement("s")},
                                        {0, LabelLine(5)},                      {0, Statement("t")}};
         },
         MergeGotoAnd, true, {"if((a <= 1) && (b < 2))", "  s();", "t();"}},
        {"a negated truth value with an operator of its own",
         [] {
             // The negated a & 1 is bracketed after its !, and b & 2 keeps its brackets as the
             // second part.
             return std::vector<LineAt>{{0, If(Join(a, kOpAnd, 1))}, {1, Goto(5)},       {0, If(Join(b, kOpAnd, 2))},
                                        {1, Statement("s")},          {0, LabelLine(5)}};
         },
         MergeGotoAnd, true, {"if(!(a & 1) && (b & 2))", "  s();"}},
        {"a goto into the second test's else",
         [] {
             // Jumping into the else body u means s runs only for !a && b, so the else stays and
             // label 5 goes with the goto.
             return std::vector<LineAt>{{0, If(a)},         {1, Goto(5)},        {0, If(b)},
                                        {1, Statement("s")}, {0, Else()},         {1, LabelLine(5)},
                                        {1, Statement("u")}, {0, Statement("t")}};
         },
         MergeGotoAnd, true, {"if(!a && b)", "  s();", "else", "  u();", "t();"}},
        {"labels at the left margin",
         [] {
             // A label at depth -1 right after the second body ends it like one at depth zero.
             return std::vector<LineAt>{{0, If(a)},          {1, Goto(5)},         {0, If(b)},
                                        {1, Statement("s")}, {-1, LabelLine(5)}, {0, Statement("t")}};
         },
         MergeGotoAnd, true, {"if(!a && b)", "  s();", "t();"}},
        {"a label at the end of the enclosing block",
         [] {
             // Label 5 ends the block of if(c), so the merge happens inside it at depth one and t
             // outside is untouched.
             return std::vector<LineAt>{{0, If(c)},          {1, If(a)},          {2, Goto(5)},
                                        {1, If(b)},          {2, Statement("s")}, {-1, LabelLine(5)},
                                        {0, Statement("t")}};
         },
         MergeGotoAnd, true, {"if(c)", "  if(!a && b)", "    s();", "t();"}},
        {"a label inside the second body",
         [] {
             // u follows label 5 inside the second body, so the goto does not skip the whole if
             // and no merge is made.
             return std::vector<LineAt>{{0, If(a)},          {1, Goto(5)},       {0, If(b)},
                                        {1, Statement("s")}, {-1, LabelLine(5)}, {1, Statement("u")},
                                        {0, Statement("t")}};
         },
         MergeGotoAnd, false,
         {"if(a)", "  goto label_5;", "if(b)", "  s();", "label_5:", "  u();", "t();"}},
        {"a label at the left margin opening the second body",
         [] {
             // A margin label opening the second body counts as the start of that body, giving ||.
             return std::vector<LineAt>{{0, If(a)}, {1, Goto(5)}, {0, If(b)}, {-1, LabelLine(5)}, {1, Statement("s")}};
         },
         MergeGotoOr, true, {"if(a || b)", "  s();"}},
        {"a label further on",
         [] {
             // t comes between the second body and the label, so the goto skips more than the if
             // and nothing merges.
             return std::vector<LineAt>{{0, If(a)},          {1, Goto(5)},         {0, If(b)},
                                        {1, Statement("s")}, {0, Statement("t")}, {0, LabelLine(5)}};
         },
         MergeGotoAnd, false, {"if(a)", "  goto label_5;", "if(b)", "  s();", "t();", "label_5:"}},
        {"another label into the second body",
         [] {
             // The second body opens with label 6, not the goto's target 5, so neither || nor &&
             // applies.
             return std::vector<LineAt>{{0, If(a)},         {1, Goto(5)},        {0, If(b)},
                                        {1, LabelLine(6)}, {1, Statement("s")}, {0, LabelLine(5)}};
         },
         MergeGotoOr, false, {"if(a)", "  goto label_5;", "if(b)", "  label_6:", "  s();", "label_5:"}},
    };
    for (const Case& row : cases) Check(row);
}

// The group repeats the goto merges: here the && merge makes the shape
// that the || merge of the next round joins.
TEST(ConditionPasses, GroupRepeatsTheGotoMergesUntilNothingChanges) {
    // Trace: the && merge first joins if(b) goto l2 with if(c) into if(!b && c), keeping l1 in its
    // body. The next round's || merge then joins if(a) goto l1 with it, and the && part is
    // bracketed inside the ||.
    StatementList code;
    // if(a) goto l1; if(b) goto l2; if(c) { l1: s; } l2: t;
    FillAt(code, {{0, If(a)},
                      {1, Goto(1)},
                      {0, If(b)},
                      {1, Goto(2)},
                      {0, If(c)},
                      {1, LabelLine(1)},
                      {1, Statement("s")},
                      {0, LabelLine(2)},
                      {0, Statement("t")}});
    RewriteFunction function{code};
    std::vector<std::string> tags;
    // The callback is handed the tag of a group. Although the merges take more than one round
    // here, the expectation records the single tag c04.
    RunRewriteGroups(function, [&](const char* tag) { tags.emplace_back(tag); });
    EXPECT_EQ(IndentedTexts(code), (std::vector<std::string>{"if(a || (!b && c))", "  s();", "t();"}));
    EXPECT_EQ(tags, std::vector<std::string>{"c04"});
}

}  // namespace
