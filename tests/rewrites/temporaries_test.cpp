// The folding of the compiler's stack temporaries, the structure copies made
// with memcpy, and the return of a structure built in a temporary, on line
// lists built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/names/NamesTestSupport.h"
#include "tests/rewrites/RewriteTestLines.h"
#include "vars/Var.h"

namespace {

using namespace rewritetest;

// The call phrase of a line made by Call or CallLine.
vCppFunctionCall* CallOf(vPhraseList* line) {
    for (vPhrase* phrase : line->phrases)
        if (phrase->kind == kPhraseCall) return static_cast<vCppFunctionCall*>(phrase);
    return nullptr;
}

vCppVariable* Typed(const char* name, vSymType* type) {
    Var var = Name(name);
    var.typeRef.type = type;
    return new vCppVariable(var);
}

struct Types {
    Types() {
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        classT = registry.CreateUDT("T", 12, kUdtClass, 0, true);
        referenceT = registry.CreatePointer(classT, true, vMsSymType::kReferenceAttribute);
        returnsT = registry.CreateFunctionType(kCallCdecl, 1, true, true);
        returnsT->returnType = classT;
        returnsInt = registry.CreateFunctionType(kCallCdecl, 1, true, true);
        returnsInt->returnType = intType;
    }
    namestest::Registry registry;
    vSymType* intType;
    vSymTypeUDT* classT;
    vSymType* referenceT;
    vSymTypeFunctionSignature* returnsT;
    vSymTypeFunctionSignature* returnsInt;
};

struct Row {
    const char* what;
    std::function<std::vector<LineAt>()> lines;
    bool changed;
    std::vector<std::string> expected;
    // A second run finds nothing more to do.
    bool settled = true;
};

void RunFoldRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        FillAt(code, row.lines());
        RewriteFunction function{code};
        EXPECT_EQ(FoldTemporaries(function), row.changed);
        EXPECT_EQ(TextsAt(code), row.expected);
        if (!row.settled) continue;
        EXPECT_FALSE(FoldTemporaries(function));
        EXPECT_EQ(TextsAt(code), row.expected);
    }
}

TEST(Temporaries, ReadTemporariesGiveTheirValueToEveryRead) {
    Types types;
    const Var a = Name("a"), b = Name("b"), x = Name("x"), y = Name("y"), p = Name("p");
    const Var temp = Name("__$Var8");
    vSymType* intPointer = types.registry.CreatePointer(types.intType, true);
    RunFoldRows({
        {"read in an expression",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, Join(a, kOpAdd, b))},
                                         {0, Assign(x, Join(temp, kOpMul, 2))}};
         },
         true, {"0 x = (a + b) * 2;"}},
        {"every read, also twice on one line and in a nested block",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, a)},
                                         {0, Assign(x, Join(temp, kOpMul, temp))},
                                         {0, If(x)},
                                         {1, Assign(y, temp)}};
         },
         true, {"0 x = a * a;", "0 if(x)", "1 y = a;"}},
        {"a read outside the block is not the temporary's",
         [&] {
             return std::vector<LineAt>{{0, If(x)}, {1, Assign(temp, a)}, {1, Assign(y, temp)}, {0, Assign(x, temp)}};
         },
         true, {"0 if(x)", "1 y = a;", "0 x = __$Var8;"}},
        {"the old value of an incremented pointer",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, p)},
                                         {0, Line(p, kCppAddAssign, Var(1))},
                                         {0, Assign(x, Dereference(intPointer, "__$Var8", -1))}};
         },
         true, {"0 x = *p++;"}},
        {"an increment by two stays",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, p)},
                                         {0, Line(p, kCppAddAssign, Var(2))},
                                         {0, Assign(x, Dereference(intPointer, "__$Var8", -1))}};
         },
         true, {"0 p += 2;", "0 x = *p;"}},
        {"the stack block gives its value to the first read only",
         [&] {
             const Var stack = Name("__$VarStack");
             return std::vector<LineAt>{{0, Assign(stack, a)},
                                         {0, Call("f", {new vCppVariable(stack)})},
                                         {0, Call("g", {new vCppVariable(stack)})}};
         },
         true, {"0 f(a);", "0 g(__$VarStack);"}, false},
        {"no temporary", [&] { return std::vector<LineAt>{{0, Assign(x, a)}, {0, Assign(y, x)}}; }, false,
         {"0 x = a;", "0 y = x;"}},
        {"a conditional keeps its brackets",
         [&] {
             Var conditional = Join(Join(Name("c"), kOpQuestion, a), kOpColon, b);
             return std::vector<LineAt>{{0, Assign(temp, conditional)}, {0, Return(Join(temp, kOpAdd, x))}};
         },
         true, {"0 return (c ? a : b) + x;"}},
        {"a conditional in phrases keeps its brackets",
         [&] {
             auto* line = new vPhraseList;
             AppendVariable(*line, temp);
             line->Append(InfixPhrase(kCppAssign));
             AppendVariable(*line, Name("c"));
             line->Append(InfixPhrase(kCppQuestion));
             AppendVariable(*line, a);
             line->Append(InfixPhrase(kCppColon));
             AppendVariable(*line, b);
             line->semicolon = 1;
             return std::vector<LineAt>{{0, line}, {0, Return(Join(temp, kOpAdd, x))}, {0, Return(temp)}};
         },
         true, {"0 return (c ? a : b) + x;", "0 return c ? a : b;"}},
        {"a call needs no brackets",
         [&] {
             return std::vector<LineAt>{{0, CallLine(temp, kCppAssign, "f", {new vCppVariable(a)})},
                                         {0, Assign(x, Join(y, kOpAdd, temp))}};
         },
         true, {"0 x = y + f(a);"}},
        {"a call read twice is not made twice",
         [&] {
             return std::vector<LineAt>{{0, CallLine(temp, kCppAssign, "f", {new vCppVariable(a)})},
                                         {0, Call("g", {new vCppVariable(temp)})},
                                         {0, Call("h", {new vCppVariable(temp)})}};
         },
         false, {"0 __$Var8 = f(a);", "0 g(__$Var8);", "0 h(__$Var8);"}},
        {"a new value ends the old one",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, a)},
                                         {0, Assign(x, temp)},
                                         {0, Assign(temp, b)},
                                         {0, Assign(y, temp)}};
         },
         true, {"0 x = a;", "0 y = b;"}},
        {"a new value computed from the old one",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, a)},
                                         {0, CallLine(temp, kCppAssign, "f", {new vCppVariable(temp)})},
                                         {0, Return(temp)}};
         },
         true, {"0 return f(a);"}},
        {"a temporary updated in place is a variable",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, Var(0))},
                                         {0, If(x)},
                                         {1, Line(temp, kCppAddAssign, Var(1))},
                                         {0, Return(temp)}};
         },
         false, {"0 __$Var8 = 0;", "0 if(x)", "1 __$Var8 += 1;", "0 return __$Var8;"}},
    });
}

TEST(Temporaries, UnreadTemporariesGoButKeepTheirCalls) {
    Types types;
    const Var a = Name("a"), x = Name("x"), y = Name("y");
    const Var temp = Name("__$Var8");
    Var typedTemp = temp;
    typedTemp.typeRef.type = types.classT;
    auto call = [&](const Var& target, const char* name, vSymType* callee) {
        vPhraseList* line = CallLine(target, kCppAssign, name, {new vCppVariable(a)});
        CallOf(line)->callee = callee;
        return line;
    };
    auto callValue = [&](const char* name, vSymType* callee) {
        vPhraseList* nested = Call(name, {new vCppVariable(a)});
        CallOf(nested)->callee = callee;
        return NestedValue(nested);
    };
    RunFoldRows({
        {"only ever constants: a state counter",
         [&] {
             return std::vector<LineAt>{{0, Assign(temp, Var(0))},
                                         {0, Assign(x, y)},
                                         {0, Assign(temp, Var(-1))},
                                         {0, Assign(y, x)}};
         },
         true, {"0 x = y;", "0 y = x;"}},
        // The call's effects stay: only its unread result goes.
        {"never read", [&] { return std::vector<LineAt>{{0, call(temp, "f", types.returnsInt)}, {0, Assign(x, y)}}; },
         true, {"0 f(a);", "0 x = y;"}},
        {"never read, no call", [&] { return std::vector<LineAt>{{0, Assign(temp, Join(a, kOpAdd, 1))}, {0, Assign(x, y)}}; },
         true, {"0 x = y;"}},
        {"a structure returned by value",
         [&] { return std::vector<LineAt>{{0, call(temp, "f", types.returnsT)}, {0, Assign(x, y)}}; }, true,
         {"0 f(a);", "0 x = y;"}},
        {"a structure returned by value, through the call's value",
         [&] { return std::vector<LineAt>{{0, Assign(temp, callValue("f", types.returnsT))}}; }, true,
         {"0 f(a);"}},
        {"a constructor by its qualified name",
         [&] { return std::vector<LineAt>{{0, call(temp, "T::T", nullptr)}}; }, true, {"0 T::T(a);"}},
        {"constructed in place",
         [&] { return std::vector<LineAt>{{0, CallLine(typedTemp, kCppDot, "T", {new vCppVariable(a)})}}; }, true,
         {"0 T(a);"}},
        {"constructed, read and destroyed",
         [&] {
             return std::vector<LineAt>{{0, CallLine(typedTemp, kCppDot, "T", {new vCppVariable(a)})},
                                         {0, Call("g", {new vCppVariable(typedTemp)})},
                                         {0, CallLine(typedTemp, kCppDot, "~T", {})},
                                         {0, Assign(x, y)}};
         },
         true, {"0 g(T(a));", "0 x = y;"}},
        {"the halves of a double constant, low word first",
         [&] {
             return std::vector<LineAt>{{0, Assign(Name("__$Var10"), Var(0))},
                                         {0, Assign(Name("__$VarC"), Var(0x3FF80000))},
                                         {0, Assign(x, Name("__$Var10"))}};
         },
         true, {"0 x = 1.5;"}},
        {"the halves of a double constant, high word first",
         [&] {
             return std::vector<LineAt>{{0, Assign(Name("__$Var18"), Var(0x3FE00000))},
                                         {0, Assign(Name("__$Var1C"), Var(0))},
                                         {0, Call("f", {new vCppVariable(Name("__$Var18"))})}};
         },
         true, {"0 f(0.5);"}},
        {"two integers side by side",
         [&] {
             return std::vector<LineAt>{
                 {0, Assign(Name("__$Var18"), Var(5))},
                 {0, Assign(Name("__$Var1C"), Var(0))},
                 {0, Call("f", {new vCppVariable(Name("__$Var18")), new vCppVariable(Name("__$Var1C"))})}};
         },
         true, {"0 f(5, 0);"}},
        {"halves eight bytes apart are no double",
         [&] {
             return std::vector<LineAt>{{0, Assign(Name("__$Var14"), Var(0))},
                                         {0, Assign(Name("__$VarC"), Var(0x3FF80000))},
                                         {0, Assign(x, Name("__$Var14"))}};
         },
         true, {"0 x = 0;"}},
    });
}

// What a copy line becomes once StructCopy has run.
std::vector<std::string> CopyTexts(vPhraseList* line) {
    StatementList code;
    Fill(code, {line});
    RewriteFunction function{code};
    EXPECT_FALSE(StructCopy(function));  // even when it rewrote the line
    return Texts(code);
}

vPhraseList* Memcpy(vCppVariable* target, vCppVariable* source, int32_t bytes) {
    vPhraseList* line = Call("memcpy", {target, source, new vCppVariable(bytes)});
    return line;
}

TEST(Temporaries, StructureCopiesBecomeAssignments) {
    Types types;
    vSymType* pointerT = types.registry.CreatePointer(types.classT, true);
    vSymTypeUDT* classU = types.registry.CreateUDT("U", 8, kUdtStruct, 0, true);
    vSymType* pointerU = types.registry.CreatePointer(classU, true);
    vSymTypeUDT* outer = types.registry.CreateUDT("Outer", 16, kUdtStruct, 0, true);
    outer->AddMember("inner", types.classT, 0, 96, 3, false, true, true);
    outer->AddMember("tail", types.intType, 96, 32, 3, false, true, true);
    vSymType* pointerOuter = types.registry.CreatePointer(outer, true);

    EXPECT_EQ(CopyTexts(Memcpy(Typed("a", pointerT), Typed("b", pointerT), 12)),
              std::vector<std::string>{"*a = *b;"});
    EXPECT_EQ(CopyTexts(Memcpy(Typed("a", types.classT), Typed("b", types.classT), 12)),
              std::vector<std::string>{"a = b;"});
    // The size of the copy decides which structure is copied.
    EXPECT_EQ(CopyTexts(Memcpy(Typed("o", pointerOuter), Typed("b", pointerT), 12)),
              std::vector<std::string>{"o->inner = *b;"});
    EXPECT_EQ(CopyTexts(Memcpy(Typed("o", outer), Typed("i", types.classT), 12)),
              std::vector<std::string>{"o.inner = i;"});
    EXPECT_EQ(CopyTexts(Memcpy(Typed("a", pointerT), Typed("b", pointerT), 8)),
              std::vector<std::string>{"memcpy(a, b, 8);"});
    EXPECT_EQ(CopyTexts(Memcpy(Typed("a", pointerT), Typed("u", pointerU), 12)),
              std::vector<std::string>{"memcpy(a, u, 0x0C);"});
    // Into the outgoing arguments: the copied value is the argument.
    EXPECT_EQ(CopyTexts(Memcpy(Typed("__$VarStack", nullptr), Typed("b", pointerT), 12)),
              std::vector<std::string>{"*b;"});
    // Inside a value: the nested list is rewritten.
    EXPECT_EQ(CopyTexts(Assign(Name("x"), NestedValue(Memcpy(Typed("a", pointerT), Typed("b", pointerT), 12)))),
              std::vector<std::string>{"x = *a = *b;"});

    // Alone in its group, the rewrite logs nothing.
    StatementList code;
    Fill(code, {Memcpy(Typed("a", pointerT), Typed("b", pointerT), 12)});
    RewriteFunction function{code};
    std::vector<std::string> tags;
    RunRewriteGroups(function, [&](const char* tag) { tags.emplace_back(tag); });
    EXPECT_EQ(Texts(code), std::vector<std::string>{"*a = *b;"});
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "c02"), 0);
}

TEST(Temporaries, ReturnOfAStructureBuiltInATemporary) {
    Types types;
    const Var temp = Name("__$Var8");
    auto returned = [&](vPhrase* argument) {
        vPhraseList* nested = CallLine(temp, kCppAssign, "T::T", {argument});
        return Return(NestedValue(nested));
    };
    struct ReturnRow {
        const char* what;
        std::function<vPhraseList*()> line;
        bool changed;
        std::string expected;
    };
    const ReturnRow rows[] = {
        {"copy of an object", [&] { return returned(Typed("a", types.referenceT)); }, true, "return a;"},
        {"constructed from a number keeps its constructor",
         [&] { return returned(new vCppVariable(Var(1), TypeRef{types.intType, nullptr, -1})); }, true,
         "return T::T(1);"},
        {"a named object stays",
         [&] { return Return(NestedValue(CallLine(Name("t"), kCppAssign, "T::T", {Typed("a", types.referenceT)}))); },
         false, "return t = T::T(a);"},
    };
    for (const ReturnRow& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        Fill(code, {row.line()});
        RewriteFunction function{code};
        function.returnsStructByValue = true;
        EXPECT_EQ(SimplifyReturn(function), row.changed);
        EXPECT_EQ(Texts(code), std::vector<std::string>{row.expected});
    }
}

}  // namespace
