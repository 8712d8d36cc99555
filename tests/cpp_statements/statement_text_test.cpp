// Statements built by hand from small variables, emitted, prepared and
// printed line by line as the function writer prints them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpp/StatementContext.h"
#include "cpp/StatementList.h"
#include "cpp/vCppCall.h"
#include "cpp/vCppExp.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "standin/insn.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeEnum.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/names/NamesTestSupport.h"

namespace {

using Statements = std::vector<std::unique_ptr<vCppExp>>;

// A statement whose expression is one variable (an iteration `i++`).
class ExpressionStatement : public vCppExp {
public:
    // Builds only a single variable phrase. BuildPhrases clears first, so a second build does not
    // append a second copy. Emit adds no line, and in ForHeaders the i++ reaches the for header
    // only through BuildPhrases.
    explicit ExpressionStatement(const Var& value) : vCppExp(kStmtAssign), value(value) {}
    void BuildPhrases(int32_t) override {
        Phrases->Clear();
        Phrases->Append(new vCppVariable(value));
    }
    void Emit(StatementList&) override {}
    Var value;
};

class StatementTextTest : public testing::Test {
protected:
    // The hooks are reset both here and in TearDown, so a hook installed by one test, as in
    // MethodCallsOnThis, cannot reach another.
    void SetUp() override {
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        intPointer = registry.CreatePointer(intType, true);
        // Color's enumerators 1 and 2 let CaseValues check that case 2 on a Color variable prints
        // kGreen.
        color = registry.CreateEnum("Color", intType, 0, true, true);
        color->AddEnumerator("kRed", 1, true, true);
        color->AddEnumerator("kGreen", 2, true, true);
        widget = registry.CreateUDT("Widget", 8, kUdtClass, 0, true);
        widget->NewMember("size", intType, 0, 32, kAccessPublic, true, true);
        gStatementHooks = StatementHooks();
    }
    void TearDown() override { gStatementHooks = StatementHooks(); }

    // Leaving the type out gives int, which is what most rows need.
    Var Name(const char* name, vSymType* type = nullptr) {
        Var value(name, kVarName);
        value.typeRef.type = type ? type : intType;
        return value;
    }
    // Takes left by value, so the caller's Var is not extended.
    static Var Join(Var left, int op, const Var& right) {
        left.Append(op, right);
        return left;
    }
    // Logic joins this condition to the one before it. Bracket gets the count of extra brackets
    // and whether they close rather than open.
    static std::unique_ptr<vCppCondition> Condition(int32_t relation, const Var& left, const Var& right,
                                                    int32_t logic = kLogicNone, int bracket = 0, bool closing = false) {
        auto condition = std::make_unique<vCppCondition>(relation, left, right);
        condition->Logic = logic;
        condition->Bracket.Set(closing, bracket);
        return condition;
    }

    // The printed lines of the statements, each prepared first.
    static std::vector<std::string> Print(Statements statements) {
        StatementList list;
        for (auto& statement : statements) list.AddStatement(std::move(statement), 0, 0);
        // Statements become lines only at EmitPending; adding them alone leaves list.lines empty.
        list.EmitPending();
        for (StatementLine& line : list.lines) line.phrases->PrepareAll();
        std::vector<std::string> texts;
        // LineText moves the iterator itself and can use several lines for one text, as the
        // three-line for header does, so the loop has no increment of its own.
        for (auto line = list.lines.cbegin(); line != list.lines.cend();) texts.push_back(LineText(line, list.lines.cend(), &line));
        return texts;
    }
    static std::string PrintOne(std::unique_ptr<vCppExp> statement) {
        Statements statements;
        statements.push_back(std::move(statement));
        std::vector<std::string> lines = Print(std::move(statements));
        // When the statement does not give exactly one line, the line count goes into the failure
        // message instead of a line.
        return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
    }

    namestest::Registry registry;
    vSymType* intType = nullptr;
    vSymType* intPointer = nullptr;
    vSymTypeEnum* color = nullptr;
    vSymTypeUDT* widget = nullptr;
};

// Against zero (Var() or Var(0)), equality prints as "!x" and inequality as plain "x", with a
// compound operand such as x + 1 bracketed. An ordering such as > keeps its comparison.
TEST_F(StatementTextTest, ConditionsOfAnIf) {
    struct Case {
        const char* expected;
        std::function<void(ConditionList&)> build;
    };
    const std::vector<Case> cases = {
        {"if(a == b)", [&](ConditionList& c) { c.push_back(Condition(kRelEqual, Name("a"), Name("b"))); }},
        {"if(!x)", [&](ConditionList& c) { c.push_back(Condition(kRelEqual, Name("x"), Var())); }},
        {"if(x)", [&](ConditionList& c) { c.push_back(Condition(kRelNotEqual, Name("x"), Var(0))); }},
        {"if(!(x + 1))", [&](ConditionList& c) { c.push_back(Condition(kRelEqual, Join(Name("x"), kOpAdd, Var(1)), Var())); }},
        {"if(x > 0)", [&](ConditionList& c) { c.push_back(Condition(kRelGreater, Name("x"), Var())); }},
        // A pointer keeps the comparison; the 0 prints in the pointer's type.
        {"if(p == NULL)", [&](ConditionList& c) { c.push_back(Condition(kRelEqual, Name("p", intPointer), Var())); }},
        {"if((a == b) && (c < d))",
         [&](ConditionList& c) {
             // When two conditions are chained, each one gets its own brackets around the && or
             // ||.
             c.push_back(Condition(kRelEqual, Name("a"), Name("b")));
             c.push_back(Condition(kRelLess, Name("c"), Name("d"), kLogicAnd));
         }},
        // Brackets of the chain: one more "(" before the first condition and
        // one ")" after the second.
        {"if(((a == b) || (c < d)) && (e > f))",
         [&](ConditionList& c) {
             // A bracket count of 1 on the first condition opens one extra group, and the same
             // count with closing set on the second condition ends it.
             c.push_back(Condition(kRelEqual, Name("a"), Name("b"), kLogicNone, 1));
             c.push_back(Condition(kRelLess, Name("c"), Name("d"), kLogicOr, 1, true));
             c.push_back(Condition(kRelGreater, Name("e"), Name("f"), kLogicAnd));
         }},
        // An assignment to the compared variable prints inside the condition.
        {"if((x = y) != 0)",
         [&](ConditionList& c) {
             auto condition = Condition(kRelNotEqual, Name("x"), Var());
             // The embedded x = y prints bracketed in place of x. Unlike the plain "if(x)" case,
             // the "!= 0" is kept.
             condition->Embedded = new vCppAssign(kAssignLocal, AssignPair{3, Name("x"), Name("y")}, 1);
             c.push_back(std::move(condition));
         }},
    };
    for (const Case& test : cases) {
        auto statement = std::make_unique<vCppIf>();
        test.build(statement->Conditions);
        EXPECT_EQ(PrintOne(std::move(statement)), test.expected);
    }
}

TEST_F(StatementTextTest, ForHeaders) {
    Var increment = Name("i");
    // The postfix increment is what prints as "i++" in the iteration slot.
    increment.postfixOp = kOpIncrement;

    auto noInit = std::make_unique<vCppFor>();
    // A null init leaves an empty slot before the first "; ".
    noInit->Inits.push_back(nullptr);
    noInit->Conditions.push_back(Condition(kRelLess, Name("i"), Name("n")));
    noInit->Iterations.push_back(std::make_unique<ExpressionStatement>(increment));

    // A for with no conditions prints a blank between the two semicolons, giving "; ;" with a
    // space inside.
    auto noCondition = std::make_unique<vCppFor>();
    noCondition->Inits.push_back(std::make_unique<vCppAssign>(kAssignLocal, AssignPair{0, Name("i"), Var(0)}, 1));
    noCondition->Iterations.push_back(std::make_unique<ExpressionStatement>(increment));

    Statements statements;
    statements.push_back(std::move(noInit));
    statements.push_back(std::move(noCondition));
    EXPECT_EQ(Print(std::move(statements)), (std::vector<std::string>{"for( ; i < n; i++)", "for(i = 0;  ; i++)"}));
}

TEST_F(StatementTextTest, ForHeaderLinesAndMarks) {
    auto loop = std::make_unique<vCppFor>();
    loop->Inits.push_back(std::make_unique<vCppAssign>(kAssignLocal, AssignPair{0, Name("i"), Var(0)}, 1));
    loop->Conditions.push_back(Condition(kRelLess, Name("i"), Name("n")));
    loop->Conditions.push_back(Condition(kRelNotEqual, Name("j"), Var(), kLogicAnd));
    StatementList list;
    // The header's first line sits at the list level 2, and the lines after it one deeper at 3.
    // The last line carries kLineForEnd.
    list.level = 2;
    list.AddStatement(std::move(loop), 4, 9);
    list.EmitPending();
    ASSERT_EQ(list.lines.size(), 3u);
    std::vector<int32_t> depths, marks;
    for (const StatementLine& line : list.lines) {
        depths.push_back(line.depth);
        marks.push_back(line.phrases->lineMark);
    }
    EXPECT_EQ(depths, (std::vector<int32_t>{2, 3, 3}));
    EXPECT_EQ(marks, (std::vector<int32_t>{kLinePlain, kLinePlain, kLineForEnd}));
    auto next = list.lines.cbegin();
    // One LineText call uses all three lines and returns the whole header. The two conditions
    // print as "(i < n) && j", and the missing iteration leaves "; )".
    EXPECT_EQ(LineText(next, list.lines.cend(), &next), "for(i = 0; (i < n) && j; )");
    EXPECT_EQ(next, list.lines.cend());
}

TEST_F(StatementTextTest, CaseValues) {
    Var byColor = Name("color", color);
    // A value compared with an enum-typed variable prints as the enumerator name; with int it
    // stays a number.
    EXPECT_EQ(PrintOne(std::make_unique<vCppCase>(2, byColor)), "case kGreen:");
    EXPECT_EQ(PrintOne(std::make_unique<vCppCase>(10, Name("n"))), "case 10:");
}

TEST_F(StatementTextTest, Calls) {
    CppName f;
    f.name = "f";
    f.kind = 1;
    CppName g;
    g.name = "g";
    g.kind = 1;
    CppName run;
    run.name = "Widget::Run";
    run.className = "Widget";
    run.isMember = 1;
    run.kind = 1;

    auto call = [](int32_t inlineId, CppName* callee, std::vector<Var> arguments) {
        auto statement = std::make_unique<vCppCall>(inlineId, callee, 0);
        for (Var& argument : arguments) statement->arguments.Add(new Var(argument));
        return statement;
    };

    auto returned = call(0, &f, {Name("x")});
    // returns adds a "return " prefix, plusOne adds " + 1", and resultToRegister adds an "eax = "
    // target.
    returned->returns = 1;
    EXPECT_EQ(PrintOne(std::move(returned)), "return f(x);");

    // With no CppName, the kInlineStrlen id alone gives the printed name "strlen".
    auto length = call(kInlineStrlen, nullptr, {Name("s")});
    length->plusOne = 1;
    EXPECT_EQ(PrintOne(std::move(length)), "strlen(s) + 1;");

    auto toRegister = call(0, &g, {});
    toRegister->resultToRegister = 1;
    EXPECT_EQ(PrintOne(std::move(toRegister)), "eax = g();");

    auto method = call(0, &run, {Var(1)});
    // On a pointer to the callee's class, the call prints through "->", with the class prefix of
    // the name removed.
    method->object = Name("w", registry.CreatePointer(widget, true));
    EXPECT_EQ(PrintOne(std::move(method)), "w->Run(1);");

    // An object of another type is cast to the callee's class.
    auto cast = call(0, &run, {});
    cast->object = Name("p", intPointer);
    EXPECT_EQ(PrintOne(std::move(cast)), "((Widget*)p)->Run();");

    // A value that the call produced prints the call where it is used.
    auto produced = call(0, &f, {Name("x")});
    // A set kVarCall value whose phraseSource is the call prints that call in place of "func". The
    // produced statement is never added to the list, and its unique_ptr keeps it alive while Print
    // reads it.
    Var result("func", kVarCall);
    result.state = kVarSet;
    result.phraseSource = produced.get();
    Statements statements;
    statements.push_back(std::make_unique<vCppAssign>(kAssignLocal, AssignPair{5, Name("y"), result}, 1));
    std::vector<std::string> lines = Print(std::move(statements));
    EXPECT_EQ(lines, (std::vector<std::string>{"y = f(x);"}));
}

// Calls on `this` inside a method: the name's form, and `this` standing for
// its member at offset 0 when that member is of the callee's class.
TEST_F(StatementTextTest, MethodCallsOnThis) {
    // Gadget takes Widget as a base, and Panel holds a Widget member m_widget, so a Widget method
    // can be called on `this` of either class.
    vSymTypeUDT* gadget = registry.CreateUDT("Gadget", 12, kUdtClass, 0, true);
    gadget->AddBaseClass(widget, kAccessPublic, 0);
    vSymTypeUDT* panel = registry.CreateUDT("Panel", 12, kUdtClass, 0, true);
    panel->NewMember("m_widget", widget, 0, 64, kAccessPublic, true, true);

    // Static, so the capture-free hook lambda can read it; each case sets it, and it is cleared
    // after the loop.
    static CppName* current = nullptr;
    gStatementHooks.currentPrototype = [] { return current; };
    auto method = [](const char* className, const char* name) {
        auto record = std::make_unique<CppName>();
        record->className = className;
        record->name = std::string(className) + "::" + name;
        record->isMember = 1;
        record->kind = 1;
        return record;
    };
    auto gadgetDraw = method("Gadget", "Draw");
    auto widgetDraw = method("Widget", "Draw");
    auto widgetRun = method("Widget", "Run");
    auto panelPaint = method("Panel", "Paint");
    struct Case {
        CppName* current;
        CppName* callee;
        vSymType* thisClass;
        const char* expected;
    };
    // An inherited Widget::Run on a Gadget prints bare. A Draw of Widget called from Gadget::Draw
    // prints qualified, while Gadget's own Draw prints bare. On a Panel, `this` becomes its
    // m_widget member.
    const std::vector<Case> cases = {
        {gadgetDraw.get(), widgetRun.get(), gadget, "Run();"},
        {gadgetDraw.get(), gadgetDraw.get(), gadget, "Draw();"},
        {gadgetDraw.get(), widgetDraw.get(), gadget, "Widget::Draw();"},
        {panelPaint.get(), widgetRun.get(), panel, "this->m_widget.Run();"},
    };
    for (const Case& test : cases) {
        current = test.current;
        auto statement = std::make_unique<vCppCall>(0, test.callee, 0);
        statement->object = Var("this", kVarThis);
        // `this` is typed as a pointer to the case's class, which decides the form chosen.
        statement->object.typeRef.type = registry.CreatePointer(test.thisClass, true);
        EXPECT_EQ(PrintOne(std::move(statement)), test.expected) << test.callee->name;
    }
    current = nullptr;
}

TEST_F(StatementTextTest, Assignments) {
    struct Case {
        const char* expected;
        AssignPair pair;
    };
    const std::vector<Case> cases = {
        {"x = y;", {1, Name("x"), Name("y")}},
        // In-place updates: the updated value as the target, or the target
        // with the updated value as its source.
        {"x += 3;", {-1, Join(Name("x"), kOpAdd, Var(3)), Var()}},
        {"x <<= 2;", {-1, Name("x"), Join(Name("x"), kOpShl, Var(2))}},
        {"x -= a + b;", {-1, Join(Name("x"), kOpSub, Join(Name("a"), kOpAdd, Name("b"))), Var()}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PrintOne(std::make_unique<vCppAssign>(kAssignMem, test.pair, 1)), test.expected);

    // A labelled assignment marks its line with the label.
    StatementList list;
    // A pending label at index 0 is attached to the statement added next. The line gets
    // kLineLabelled and label 7, and EmitPending resets pendingLabelAt to -1.
    list.pendingLabelAt = 0;
    list.pendingLabel = 7;
    list.AddStatement(std::make_unique<vCppAssign>(kAssignMem, AssignPair{1, Name("x"), Name("y")}, 1), 1, 1);
    list.EmitPending();
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.lines.front().phrases->lineMark, kLineLabelled);
    EXPECT_EQ(list.lines.front().phrases->label, 7);
    EXPECT_EQ(list.pendingLabelAt, -1);
}

TEST_F(StatementTextTest, KeywordStatements) {
    Statements statements;
    // Catch 0 prints _TRY_BEGIN, and catch 5 prints an empty line.
    statements.push_back(std::make_unique<vCppCatch>(0));
    statements.push_back(std::make_unique<vCppCatch>(5));  // unknown: an empty line
    statements.push_back(std::make_unique<vCppGoto>(12));
    statements.push_back(std::make_unique<vCppLabel>(12));
    statements.push_back(std::make_unique<vCppBreak>());
    // A while built with 1 prints as a closing line ending in ";".
    auto closing = std::make_unique<vCppWhile>(1);
    closing->Conditions.push_back(Condition(kRelLess, Name("i"), Name("n")));
    statements.push_back(std::move(closing));
    auto choice = std::make_unique<vCppIfAssign>();
    choice->Conditions.push_back(Condition(kRelEqual, Name("a"), Name("b")));
    choice->First = Var(1);
    choice->Second = Var(2);
    // With a destination, the ?: is assigned to it, and its condition is bracketed.
    choice->Destination = Name("r");
    statements.push_back(std::move(choice));
    // Without a destination the ?: prints where its value is used.
    auto value = std::make_unique<vCppIfAssign>();
    value->Conditions.push_back(Condition(kRelNotEqual, Name("x"), Var()));
    value->First = Name("a");
    value->Second = Name("b");
    // The split value's own name, eax, never appears. Its phraseSource prints the ?: in its place,
    // with x != 0 shortened to x, and the value statement stays alive until Print is done.
    Var chosen("eax", kVarPhraseSplit);
    chosen.state = kVarSet;
    chosen.phraseSource = value.get();
    statements.push_back(std::make_unique<vCppAssign>(kAssignLocal, AssignPair{4, Name("y"), chosen}, 1));
    EXPECT_EQ(Print(std::move(statements)),
              (std::vector<std::string>{"_TRY_BEGIN", "", "goto label_12;", "label_12:", "break;", "while(i < n);",
                                        "r = (a == b) ? 1 : 2;", "y = x ? a : b;"}));
}

TEST_F(StatementTextTest, AsmBlockLabelsItsInnerJump) {
    // xor eax, eax / inc eax / jnz back to the inc / ret
    const std::vector<std::vector<uint8_t>> code = {{0x31, 0xC0}, {0x40}, {0x75, 0xFD}, {0xC3}};
    auto block = std::make_unique<vCppAsm>();
    uint32_t ea = 0x401000;
    for (const auto& bytes : code) {
        host::insn_t insn;
        // ASSERT stops the test on a failed decode, so no block is built from a partly decoded
        // list.
        ASSERT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), ea, &insn), 0);
        block->Entries.push_back(AsmEntry{Instruction::FromHost(insn), Var(), -1});
        // Advancing ea by each instruction's length decodes every entry at its own address, so the
        // relative jump's target lands on an entry inside the block.
        ea += uint32_t(bytes.size());
    }
    StatementList list;
    list.level = 1;
    list.AddStatement(std::move(block), 20, 23);
    list.EmitPending();
    std::vector<std::string> texts;
    std::vector<int32_t> depths;
    for (const StatementLine& line : list.lines) {
        texts.push_back(line.phrases->Text());
        depths.push_back(line.depth);
    }
    // The block gives six lines: the "_asm" keyword, the four instructions, and a label line for
    // the jump's target.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "_asm");
    EXPECT_EQ(texts[2], "label_21:");
    EXPECT_NE(texts[4].find("label_21"), std::string::npos) << texts[4];
    // The keyword and the label line sit at the list level 1, and the instructions one deeper at
    // 2. The block's last line carries kLineAsm.
    EXPECT_EQ(depths, (std::vector<int32_t>{1, 2, 1, 2, 2, 2}));
    EXPECT_EQ(list.lines.back().phrases->lineMark, kLineAsm);
}

}  // namespace
