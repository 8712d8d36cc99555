// Line lists built by hand run through single rewrite passes and through the
// group sequence; each case checks the printed lines and the pass's answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "ir/vCall.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "tests/rewrites/RewriteTestLines.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/names/NamesTestSupport.h"
#include "vars/Var.h"

namespace {

using namespace rewritetest;

// Runs hand-built line lists through single rewrite passes, through the group sequence, and
// through the line-walking queries. Each Case or Row names its pass by function pointer. It also
// gives the answer the pass must return and the printed lines expected afterwards. Fill builds
// lines without depths and Texts prints them bare, while FillAt and TextsAt carry a depth prefix.
// Choice builds the ternary form that FoldBooleanChoices rewrites. The last test checks the line
// queries against a five-line list with one line at depth -1.
struct Case {
    const char* what;
    std::function<std::vector<vPhraseList*>()> lines;
    bool (*pass)(RewriteFunction&);
    bool changed;
    std::vector<std::string> expected;
};

TEST(RewritePasses, GroupOnePassesRewriteOnlyTheirForms) {
    namestest::Registry registry;
    registry.CreateStandardTypes();
    vSymType* intPointer = registry.CreatePointer(registry.FindType(kTagBaseType, "int"), true);
    const Var x = Name("x");
    const Var y = Name("y");
    // CompoundAssign folds x = x op y, and also x = y op x when op is + or *. Subtraction from the
    // right, comparisons, and a looser operator applied after the rest all stay. FoldPostIncrement
    // pairs a dereference with an increment only when both carry the same final mark (7 with 7)
    // and the step is 1.
    const Case cases[] = {
        {"update from the left", [&] { return std::vector{Assign(x, Join(x, kOpAdd, y))}; }, CompoundAssign, true,
         {"x += y;"}},
        {"update from the right", [&] { return std::vector{Assign(x, Join(y, kOpAdd, x))}; }, CompoundAssign, true,
         {"x += y;"}},
        {"product from the right", [&] { return std::vector{Assign(x, Join(y, kOpMul, x))}; }, CompoundAssign, true,
         {"x *= y;"}},
        {"constant step", [&] { return std::vector{Assign(x, Join(x, kOpShl, 2))}; }, CompoundAssign, true,
         {"x <<= 2;"}},
        {"difference from the right stays", [&] { return std::vector{Assign(x, Join(y, kOpSub, x))}; },
         CompoundAssign, false, {"x = y - x;"}},
        {"comparison stays", [&] { return std::vector{Assign(x, Join(x, kOpEqual, y))}; }, CompoundAssign, false,
         {"x = x == y;"}},
        {"looser operator after the rest stays",
         [&] { return std::vector{Assign(x, Join(Join(x, kOpMul, y), kOpAdd, 1))}; }, CompoundAssign, false,
         {"x = x * y + 1;"}},
        {"self copy goes", [&] { return std::vector{Assign(x, x), Assign(y, x)}; }, CompoundAssign, true,
         {"y = x;"}},
        {"debug fill goes", [&] { return std::vector{Memset(0xCCCCCCCCu), Assign(x, y)}; }, RemoveStackFill, true,
         {"x = y;"}},
        {"other fill stays", [&] { return std::vector{Memset(0), Assign(x, y)}; }, RemoveStackFill, false,
         {"memset(p, 0, 0x0C);", "x = y;"}},
        {"debug fill on a later line stays", [&] { return std::vector{Assign(x, y), Memset(0xCCCCCCCCu)}; },
         RemoveStackFill, false, {"x = y;", "memset(p, -858993460, 0x0C);"}},
        {"this = this goes anywhere",
         [&] { return std::vector{Assign(x, y), Assign(Var("this", kVarThis), Var("this", kVarThis))}; },
         RemoveThisSelfAssign, true, {"x = y;"}},
        {"dereference then increment",
         [&] { return std::vector{Assign(x, Dereference(intPointer, "p", 7)), MarkedIncrement("p", 1, 7)}; },
         FoldPostIncrement, true, {"x = *p++;"}},
        {"increment before the dereference",
         [&] { return std::vector{MarkedIncrement("p", 1, 7), Assign(x, Dereference(intPointer, "p", 7))}; },
         FoldPostIncrement, true, {"x = *p++;"}},
        {"step of two stays",
         [&] { return std::vector{Assign(x, Dereference(intPointer, "p", 7)), MarkedIncrement("p", 2, 7)}; },
         FoldPostIncrement, false, {"x = *p;", "p += 2;"}},
        {"another pairing stays",
         [&] { return std::vector{Assign(x, Dereference(intPointer, "p", 6)), MarkedIncrement("p", 1, 7)}; },
         FoldPostIncrement, false, {"x = *p;", "p += 1;"}},
    };
    // Every case gets a fresh StatementList and calls its pass directly. A pass that returns true
    // must also have changed the text, and false must leave the text as built.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        StatementList code;
        Fill(code, row.lines());
        RewriteFunction function{code};
        EXPECT_EQ(row.pass(function), row.changed);
        EXPECT_EQ(Texts(code), row.expected);
    }
}

TEST(RewritePasses, GroupsLogTheirTagOnlyWhenAPassChangedSomething) {
    const Var x = Name("x");
    const Var y = Name("y");
    struct Row {
        std::function<std::vector<vPhraseList*>()> lines;
        std::vector<std::string> tags;
    };
    // y - x cannot become a compound assignment, so no group logs anything. x - y becomes x -= y,
    // so exactly the group tagged "c01" logs.
    const Row rows[] = {
        {[&] { return std::vector{Assign(x, Join(y, kOpSub, x))}; }, {}},
        {[&] { return std::vector{Assign(x, Join(x, kOpSub, y))}; }, {"c01"}},
    };
    for (const Row& row : rows) {
        StatementList code;
        Fill(code, row.lines());
        RewriteFunction function{code};
        std::vector<std::string> tags;
        RunRewriteGroups(function, [&](const char* tag) { tags.emplace_back(tag); });
        EXPECT_EQ(tags, row.tags);
    }
}

// `target = (a op b) ? whenTrue : whenFalse;` as the structuring writes a
// choice at a join point, one phrase per part.
vPhraseList* Choice(const Var& target, const Var& a, int op, const Var& b, int32_t whenTrue, int32_t whenFalse) {
    // Each part is a separate phrase: target, =, (, the condition, ), ?, the two constants with a
    // : between them. FoldBooleanChoices has to match this layout.
    auto* list = new vPhraseList;
    AppendVariable(*list, target);
    list->Append(InfixPhrase(kCppAssign));
    list->Append(new vCppPunctuator(kPunctOpen, 1));
    AppendVariable(*list, a);
    // A negative op leaves the condition as the bare value a, giving "(y) ? 1 : 0". That row
    // checks that a plain value is not folded.
    if (op >= 0) {
        list->Append(InfixPhrase(op));
        AppendVariable(*list, b);
    }
    list->Append(new vCppPunctuator(kPunctClose, 1));
    list->Append(InfixPhrase(kCppQuestion));
    list->Append(new vCppVariable(whenTrue));
    list->Append(InfixPhrase(kCppColon));
    list->Append(new vCppVariable(whenFalse));
    // The choice is a full statement, so it ends in a semicolon. This differs from the nested call
    // below, which stays part of an expression.
    list->semicolon = 1;
    return list;
}

TEST(RewritePasses, AllocationsLoseTheirNullTestAndTemporariesTheirGuard) {
    namestest::Registry registry;
    vSymType* classT = registry.CreateUDT("T", 4, kUdtClass, 0, true);
    const Var x = Name("x");
    const Var y = Name("y");
    const Var temp = Name("__$Var4");
    Var typedTemp = Name("__$Var8");
    typedTemp.typeRef.type = classT;
    // `t = __$Var8.T(1)`: the value of a call that constructs the temporary.
    auto constructed = [&] {
        // A call-valued Var wraps the construction phrase. The nested line drops its semicolon
        // because it is printed inside the assignment.
        Var value("func", kVarCall);
        value.state = kVarSet;
        vPhraseList* nested = CallLine(typedTemp, kCppDot, "T", {new vCppVariable(1)});
        nested->semicolon = 0;
        value.phrase = nested;
        return value;
    };
    // `x = operator new(8); if(x) { y = x + 4; return y; } y = 0; return last;`
    auto returnsInBothArms = [&](const Var& last) {
        // The null-test arm returns y, and the lines after it repeat a return. The fold happens
        // only when last is also y, so the two returns match. With x the lines stay as they are.
        return std::vector<LineAt>{{0, CallLine(x, kCppAssign, "operator new", {new vCppVariable(8)})},
                                   {0, If(x)},
                                   {1, Assign(y, Join(x, kOpAdd, 4))},
                                   {1, Return(y)},
                                   {0, Assign(y, Var(0))},
                                   {0, Return(last)}};
    };
    struct Row {
        const char* what;
        std::function<std::vector<LineAt>()> lines;
        bool (*pass)(RewriteFunction&);
        bool changed;
        std::vector<std::string> expected;
    };
    // The null-test rows expect FoldOperatorNew to remove an if(x) whose alternative only sets y
    // to 0, then keep the non-null arm at depth 0. If the alternative assigns anything else, the
    // lines stay.
    const Row rows[] = {
        {"null test with a null else",
         [&] {
             return std::vector<LineAt>{{0, CallLine(x, kCppAssign, "operator new", {new vCppVariable(8)})},
                                           {0, If(x)},
                                           {1, Assign(y, Join(x, kOpAdd, 4))},
                                           {0, Else()},
                                           {1, Assign(y, Var(0))},
                                           {0, Assign(x, y)}};
         },
         FoldOperatorNew, true, {"0 x = operator new(8);", "0 y = x + 4;", "0 x = y;"}},
        {"an else that does more stays",
         [&] {
             return std::vector<LineAt>{{0, CallLine(x, kCppAssign, "operator new", {new vCppVariable(8)})},
                                           {0, If(x)},
                                           {1, Assign(y, x)},
                                           {0, Else()},
                                           {1, Assign(y, Var(1))},
                                           {0, Assign(x, y)}};
         },
         FoldOperatorNew, false,
         {"0 x = operator new(8);", "0 if(x)", "1 y = x;", "0 else", "1 y = 1;", "0 x = y;"}},
        {"null test whose join was copied into both arms", [&] { return returnsInBothArms(y); }, FoldOperatorNew,
         true, {"0 x = operator new(8);", "0 y = x + 4;", "0 return y;"}},
        {"a copied return that differs stays", [&] { return returnsInBothArms(x); }, FoldOperatorNew, false,
         {"0 x = operator new(8);", "0 if(x)", "1 y = x + 4;", "1 return y;", "0 y = 0;", "0 return x;"}},
        {"choice of 1 and 0 on a comparison", [&] { return std::vector<LineAt>{{0, Choice(x, y, kCppEqual, x, 1, 0)}}; },
         FoldBooleanChoices, true, {"0 x = y == x;"}},
        {"choice of 0 and 1 inverts the comparison",
         [&] { return std::vector<LineAt>{{0, Choice(x, y, kCppLess, x, 0, 1)}}; }, FoldBooleanChoices, true,
         {"0 x = y >= x;"}},
        {"choice on a plain value stays",
         [&] { return std::vector<LineAt>{{0, Choice(x, y, -1, y, 1, 0)}}; }, FoldBooleanChoices, false,
         {"0 x = (y) ? 1 : 0;"}},
        {"choice of other constants stays",
         [&] { return std::vector<LineAt>{{0, Choice(x, y, kCppEqual, x, 2, 0)}}; }, FoldBooleanChoices, false,
         {"0 x = (y == x) ? 2 : 0;"}},
        {"null conditional is cut",
         [&] {
             // The conditional c ? x : 0 tests the fresh allocation against null. FoldOperatorNew
             // cuts it down to c.
             Var conditional = Name("c");
             conditional.Append(kOpQuestion, x);
             conditional.Append(kOpColon, Var(0));
             return std::vector<LineAt>{{0, CallLine(x, kCppAssign, "operator new", {new vCppVariable(8)})},
                                           {0, Assign(y, conditional)}};
         },
         FoldOperatorNew, true, {"0 x = operator new(8);", "0 y = c;"}},
        {"allocation on the last line keeps the call",
         [&] {
             // With no later line to use the result, the assignment is dropped but the allocation
             // call is kept as a statement of its own.
             return std::vector<LineAt>{{0, CallLine(x, kCppAssign, "operator new", {new vCppVariable(8)})}};
         },
         FoldOperatorNew, true, {"0 operator new(8);"}},
        {"guarded destruction of a temporary",
         [&] {
             // __$Var4 is an unnamed temporary, so its guarded ~T() is lifted to depth 0 and the
             // if goes. The named y in the last row keeps its guard.
             return std::vector<LineAt>{{0, If(x)}, {1, CallLine(temp, kCppDot, "~T", {})}, {0, Assign(x, y)}};
         },
         LiftTempDestructor, true, {"0 __$Var4.~T();", "0 x = y;"}},
        {"temporary constructed for a variable",
         [&] {
             return std::vector<LineAt>{{0, Assign(Name("t"), constructed())},
                                           {0, CallLine(typedTemp, kCppDot, "~T", {})},
                                           {0, Assign(x, y)}};
         },
         FoldTempConstruction, true, {"0 t = T(1);", "0 x = y;"}},
        {"variable assigned from a named object's construction stays",
         [&] {
             // The same call shape as constructed(), but on the named y instead of the __$Var8
             // temporary. Because of this, FoldTempConstruction leaves the line as it is.
             Var value("func", kVarCall);
             value.state = kVarSet;
             Var object = Name("y");
             object.typeRef.type = classT;
             vPhraseList* nested = CallLine(object, kCppDot, "T", {new vCppVariable(1)});
             nested->semicolon = 0;
             value.phrase = nested;
             return std::vector<LineAt>{{0, Assign(Name("t"), value)}, {0, Assign(x, y)}};
         },
         FoldTempConstruction, false, {"0 t = y.T(1);", "0 x = y;"}},
        {"guarded destruction of a named object stays",
         [&] {
             return std::vector<LineAt>{{0, If(x)}, {1, CallLine(y, kCppDot, "~T", {})}, {0, Assign(x, y)}};
         },
         LiftTempDestructor, false, {"0 if(x)", "1 y.~T();", "0 x = y;"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        FillAt(code, row.lines());
        RewriteFunction function{code};
        EXPECT_EQ(row.pass(function), row.changed);
        EXPECT_EQ(TextsAt(code), row.expected);
    }
}

// The line walks stay inside their block and pass over lines of depth -1.
TEST(RewritePasses, LineQueriesKeepToTheirBlock) {
    const Var x = Name("x");
    const Var y = Name("y");
    StatementList code;
    code.AppendLine(0, 0, 1, Assign(x, y));               // x = y;
    code.AppendLine(1, 1, 2, Assign(y, Join(x, kOpAdd, 1)));  //   y = x + 1;
    code.AppendLine(-1, 2, 3, Assign(y, y));              // (no depth)
    code.AppendLine(1, 3, 4, Assign(x, Var(0)));          //   x = 0;
    code.AppendLine(0, 4, 5, Assign(y, x));               // y = x;
    LineList& lines = code.lines;
    LineIter first = lines.begin();

    // The search starts after the given line, at the given depth of 1. It finds the read in y = x
    // + 1, then from there the assignment x = 0 past the depth -1 line. From x = 0 it finds
    // nothing, because the next line is shallower.
    LineUse read = FindUse(lines, first, "x", 1);
    ASSERT_NE(read.line, lines.end());
    EXPECT_EQ(read.code, kUseRead);
    EXPECT_EQ(read.line, std::next(first));
    LineUse assigned = FindUse(lines, std::next(first), "x", 1);
    EXPECT_EQ(assigned.code, kUseAssign);
    EXPECT_EQ(assigned.line, std::next(first, 3));
    EXPECT_EQ(FindUse(lines, std::next(first, 3), "x", 1).code, kUseNone);  // y = x; is shallower

    int passed = 0;
    // From the first line, the block at the same depth ends at y = x, four lines on. The three
    // lines in between are counted in passed.
    EXPECT_EQ(BlockEndSame(lines, first, &passed), std::next(first, 4));
    EXPECT_EQ(passed, 3);
    EXPECT_EQ(BlockEnd(lines, std::next(first), 1), std::next(first, 4));
    EXPECT_TRUE(IsVarOpConst(*std::next(first, 3)->phrases, 0));
    EXPECT_FALSE(IsVarOpConst(*std::next(first, 3)->phrases, 1));

    // The -5 is an initial value that LaterUse must overwrite. After the later read of x in y = x,
    // the value has become 0.
    int32_t smallest = -5;
    EXPECT_EQ(LaterUse(lines, std::next(first), "x", &smallest), kUseRead);
    EXPECT_EQ(smallest, 0);

    // LiftBody moves the depth 1 lines after the first line to depth 0. The line at depth -1 is
    // left unchanged.
    LiftBody(lines, first);
    std::vector<int32_t> depths;
    for (const StatementLine& line : lines) depths.push_back(line.depth);
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 0, -1, 0, 0}));
    EXPECT_EQ(FindLineByStart(lines, 3), std::next(first, 3));
    // No line starts at instruction 9, so the search returns the end of the list.
    EXPECT_EQ(FindLineByStart(lines, 9), lines.end());
}

}  // namespace
