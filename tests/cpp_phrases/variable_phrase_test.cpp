// Variable phrases: a value printed in the type its context expects (before
// and after preparation, the same text the variable model prints for the same
// cast), conditional expressions cut into phrases and a null-guarded `this`
// folded, and the hand-over of variables and calls into other expressions.
#include <gtest/gtest.h>

#include <string>

#include "cpp/vCppFunctionCall.h"
#include "operands/TypeAgreement.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "tests/cpp_phrases/PhraseTestSupport.h"

using namespace phrasetest;

namespace {

class VariablePhraseTest : public testing::Test {
protected:
    void SetUp() override {
        gSymTypes = &registry;
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        shape = registry.CreateUDT("Shape", 4, 0, 0, true);
        circle = registry.CreateUDT("Circle", 8, 0, 0, true);
    }
    void TearDown() override { gSymTypes = nullptr; }

    vSymType* Pointer(vSymType* type) { return registry.CreatePointer(type, true); }
    Var Typed(const char* name, vSymType* type, int32_t kind = kVarName) {
        Var var(name, kind);
        var.typeRef.type = type;
        return var;
    }

    Warnings warnings;
    vMsSymType registry;
    vSymType* intType = nullptr;
    vSymType* shape = nullptr;
    vSymType* circle = nullptr;
};

TEST_F(VariablePhraseTest, PrintedInTheExpectedType) {
    Var sum = Typed("p", Pointer(shape));
    sum.Append(kOpAdd, Var(4));
    Var element = Typed("p", Pointer(intType));
    element.Append(kOpIndex, Var(0));
    element.AddClosingBracket();
    element.typeRef.owner = element.typeRef.type;
    struct Row {
        Var var;
        vSymType* expected;
        const char* text;
    };
    const Row rows[] = {
        {Typed("p", Pointer(shape)), Pointer(circle), "(Circle*)p"},
        {Typed("obj", Pointer(shape), kVarMethodObject), Pointer(circle), "((Circle*)obj)"},
        {sum, Pointer(circle), "(Circle*)(p + 4)"},
        {Typed("p", Pointer(shape)), Pointer(shape), "p"},
        {Var(0), Pointer(shape), "NULL"},
        {Var(300), intType, "300"},
        {Typed("p", Pointer(shape)), nullptr, "p"},
        {element, nullptr, "*p"},  // p[0] is read as a dereference
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TypeRef hint{row.expected, nullptr, -1};
        // What the variable model prints for the same agreement.
        Var agreed(row.var);
        operands::CastList cast;
        operands::AgreeType(agreed, hint, cast);
        operands::RewriteDereference(agreed, cast);
        std::string modelText = CastChainText(agreed, cast.Text());
        EXPECT_EQ(modelText, row.text);

        auto* phrase = new vCppVariable(row.var, hint);
        EXPECT_EQ(phrase->Text(), row.text);
        EXPECT_TRUE(phrase->var == row.var);  // printing left the Var as it was
        EXPECT_EQ(phrase->prefix, nullptr);
        EXPECT_EQ(phrase->Prepare(), 0);
        EXPECT_EQ(phrase->Text(), row.text);
        if (!cast.Empty()) {
            ASSERT_NE(phrase->prefix, nullptr);
            EXPECT_EQ(phrase->prefix->Text(), cast.Text());
        }
        phrase->Prepare();  // once only: the cast is not added twice
        EXPECT_EQ(phrase->Text(), row.text);
        phrase->Release();
    }
    EXPECT_TRUE(Warnings::Lines().empty());
}

TEST_F(VariablePhraseTest, AConditionalIsCutIntoPhrases) {
    Var condition = Typed("a", intType);
    condition.Append(kOpLess, Var("b", kVarName));
    condition.MakeConditional(Var("c", kVarName));  // (a < b) ? c : 0
    auto* phrase = new vCppVariable(condition);
    std::string before = phrase->Text();
    phrase->Prepare();
    EXPECT_EQ(phrase->var.name, "phrase");
    EXPECT_EQ(phrase->var.kind, kVarPhraseSplit);
    vPhraseList* list = PhraseListOf(phrase->var);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 7);  // "(", a < b, ")", " ? ", c, " : ", 0
    EXPECT_TRUE(list->HasOperator(kCppQuestion));
    EXPECT_EQ(phrase->Text(), before);
    EXPECT_EQ(phrase->Text(), "(a < b) ? c : 0");
    phrase->Release();

    // A first piece that opens nothing still gets its (empty) group: A, B and
    // C stand at 1, 3 and 5 where the folding looks for them.
    Var plain("x", kVarName);
    plain.MakeConditional(Var("y", kVarName));
    phrase = new vCppVariable(plain);
    phrase->Prepare();
    list = PhraseListOf(phrase->var);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 6);
    EXPECT_EQ(list->At(0)->Text(), "");
    EXPECT_EQ(phrase->Text(), "x ? y : 0");
    phrase->Release();
}

TEST_F(VariablePhraseTest, ANullGuardedThisFoldsWhenPrepared) {
    Var guarded("this", kVarThis);
    guarded.MakeConditional(Var("vftable", kVarName));
    auto* phrase = new vCppVariable(guarded);
    EXPECT_EQ(phrase->Text(), "this ? vftable : 0");
    phrase->Prepare();
    EXPECT_EQ(phrase->Text(), "this");
    EXPECT_EQ(phrase->var.kind, kVarPhraseSplit);
    EXPECT_EQ(phrase->var.phrase, nullptr);
    phrase->Release();

    // The same through SimplifyThis, on a list the rewrite passes built.
    auto* line = new vCppVariable("phrase", kVarPhraseSplit);
    auto* list = new vPhraseList;
    Fill(*list, {Open(0), new vCppVariable("this", kVarThis), Operator(kCppQuestion), Variable("vftable"),
                 Operator(kCppColon), new vCppVariable(0)});
    line->var.phrase = list;
    EXPECT_EQ(line->Text(), "this ? vftable : 0");
    vPhraseList holder;
    holder.Append(line);
    EXPECT_EQ(holder.SimplifyThisAll(), 1);
    EXPECT_EQ(holder.Text(), "this");
    EXPECT_EQ(holder.RefreshAll(), 1);
    EXPECT_EQ(holder.SimplifyThisAll(), 0);  // nothing left to fold
}

TEST_F(VariablePhraseTest, VariablesAndCallsBecomeOperands) {
    // (a + b) put in place of x in x * 2.
    Var product("x", kVarName);
    product.Append(kOpMul, Var(2));
    Var sum("a", kVarName);
    sum.Append(kOpAdd, Var("b", kVarName));
    auto* value = new vCppVariable(sum);
    value->ToVar(product);
    EXPECT_EQ(product.Text(), "(a + b) * 2");
    value->Release();

    // A call as an operand: "func" of the call kind holding the call phrase.
    vSymTypeFunctionSignature* signature = registry.CreateFunctionType(0, 0, true, true);
    signature->SetType(intType);
    auto* call = new vCppFunctionCall(0);
    call->name = "Area";
    call->callee = signature;
    call->arguments.push_back(Variable("s"));
    {
        Var operand("old", kVarName);
        call->ToVar(operand);
        EXPECT_EQ(operand.name, "func");
        EXPECT_EQ(operand.kind, kVarCall);
        EXPECT_EQ(operand.typeRef.type, signature);
        EXPECT_EQ(call->RefCount(), 2);
        operand.Append(kOpAdd, Var(1));
        EXPECT_EQ(operand.Text(), "Area(s) + 1");
        Var copy(operand);
        EXPECT_EQ(call->RefCount(), 3);
    }
    EXPECT_EQ(call->RefCount(), 1);
    call->Release();
}

}  // namespace
