// The steps after the rewrite groups on line lists built by hand: where a
// local's declaration goes, the destructor calls that a declaration or a
// by-value argument makes unnecessary, and the variable-argument macros.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/DeclarationRewrites.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/names/NamesTestSupport.h"
#include "tests/rewrites/RewriteTestLines.h"
#include "vars/Var.h"

namespace {

using namespace rewritetest;

// Runs hand-built line lists through the object-lifetime split and then the final rewrites, and
// compares the printed lines. Each Row pairs a line builder with the locals the function declares
// and the lines expected afterwards. A Declared entry gives a local's name and type, and
// scopeFirst gives the first instruction of its block. The default of 0 leaves the local scoped to
// the whole function. RunRows turns the entries into Vars, registers them on the RewriteFunction,
// and prints each line with its depth in front, as "0 int x = 5;".
struct Declared {
    const char* name;
    vSymType* type;
    int32_t scopeFirst = 0;
};

struct Row {
    const char* what;
    std::function<std::vector<LineAt>()> lines;
    std::vector<Declared> variables;
    std::vector<std::string> expected;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        FillAt(code, row.lines());
        std::vector<Var> vars;
        // The function keeps pointers to the Vars through &vars.back(). Reserving the full count
        // first stops push_back from reallocating and leaving the earlier pointers dangling.
        vars.reserve(row.variables.size());
        RewriteFunction function{code};
        for (const Declared& declared : row.variables) {
            vars.push_back(Typed(declared.name, declared.type));
            // The declared scope start goes in with each variable. A Declared whose scopeFirst is
            // left at 0 is scoped to the whole function.
            function.variables.push_back({&vars.back(), declared.scopeFirst, -1});
        }
        // The split the pipeline makes before the rewrite groups.
        SplitObjectLifetimeCalls(code);
        // The final rewrites run on the split lines, so the declaration placement sees constructor
        // and destructor calls in the split form.
        RunFinalRewrites(function);
        // TextsAt prefixes each line with its depth. This is why the expected texts begin with "0
        // ", "1 " and so on.
        EXPECT_EQ(TextsAt(code), row.expected);
    }
}

class Declarations : public ::testing::Test {
protected:
    // The registry is rebuilt for each test, so every test starts from the standard types alone.
    void SetUp() override {
        registry.CreateStandardTypes();
        intType = registry.FindType(kTagBaseType, "int");
        charPointer = registry.CreatePointer(registry.FindType(kTagBaseType, "char"), true);
        // An array of 4 ints, printed as "int x[4]". The test rows use it to show that an array
        // declaration stands on its own line.
        arrayType = registry.CreateArray(4, intType, intType, 16, true, true);
    }

    namestest::Registry registry;
    vSymType* intType = nullptr;
    vSymType* charPointer = nullptr;
    vSymType* arrayType = nullptr;
    // x, y and c carry no type of their own. A row gives a local its type only through its
    // Declared entry, so an undeclared name such as y is never given a declaration.
    const Var x = Name("x");
    const Var y = Name("y");
    const Var c = Name("c");
};

TEST_F(Declarations, WholeFunctionLocalsAreDeclaredAtTheirFirstMention) {
    RunRows({
        {"first assigned at depth 0: the assignment declares it",
         [&] { return std::vector<LineAt>{{0, Assign(x, Var(5))}, {0, Assign(y, x)}}; },
         {{"x", intType}},
         {"0 int x = 5;", "0 y = x;"}},
        {"first read: a line of its own before it",
         [&] { return std::vector<LineAt>{{0, Assign(y, Var(1))}, {0, Assign(y, x)}}; },
         {{"x", intType}},
         {"0 y = 1;", "0 int x;", "0 y = x;"}},
        {"first assigned inside an if: before the nearest line at depth 0",
         [&] {
             // x is first assigned at depth 1 inside the if, but it is read again at depth 0. The
             // declaration therefore goes before the if, the nearest line at depth 0.
             return std::vector<LineAt>{
                 {0, Assign(y, Var(1))}, {0, If(c)}, {1, Assign(y, Var(2))}, {1, Assign(x, Var(5))}, {0, Assign(y, x)}};
         },
         {{"x", intType}},
         {"0 y = 1;", "0 int x;", "0 if(c)", "1 y = 2;", "1 x = 5;", "0 y = x;"}},
        {"first assigned inside an else: before its if, not between the two",
         [&] {
             // The if and its else share one declaration placed before the if. A line between them
             // would separate the else from its if.
             return std::vector<LineAt>{
                 {0, If(c)}, {1, Assign(y, Var(2))}, {0, Else()}, {1, Assign(x, Var(5))}, {0, Assign(y, x)}};
         },
         {{"x", intType}},
         {"0 int x;", "0 if(c)", "1 y = 2;", "0 else", "1 x = 5;", "0 y = x;"}},
        {"an array is never declared by its first assignment",
         [&] { return std::vector<LineAt>{{0, Assign(x, Var(5))}}; },
         {{"x", arrayType}},
         {"0 int x[4];", "0 x = 5;"}},
        {"no type, no mention, this: nothing",
         [&] {
             // Three cases that produce nothing: x has no type, z is never mentioned, and this is
             // a kVarThis variable.
             return std::vector<LineAt>{{0, Assign(x, Var(5))}, {0, Assign(Var("this", kVarThis), y)}};
         },
         {{"x", nullptr}, {"z", intType}, {"this", intType}},
         {"0 x = 5;", "0 this = y;"}},
        {"a second entry of the same name adds nothing",
         [&] { return std::vector<LineAt>{{0, Assign(x, Var(5))}, {0, Assign(y, x)}}; },
         {{"x", intType}, {"x", intType}},
         {"0 int x = 5;", "0 y = x;"}},
    });
}

TEST_F(Declarations, ForHeadersDeclareTheirOwnCounters) {
    const Var i = Name("i");
    const Var n = Name("n");
    auto loop = [&](vPhraseList* after) {
        // ForHeader builds the for line from its initialisers, its condition and its steps. The
        // body line follows at depth 1, plus an optional line after the loop at depth 0.
        std::vector<LineAt> lines = ForHeader(0, {Assign(i, Var(0))}, Expression(Join(i, kOpLess, n)),
                                              {Line(i, kCppAddAssign, Var(1))});
        lines.push_back({1, Assign(y, i)});
        if (after) lines.push_back({0, after});
        return lines;
    };
    RunRows({
        {"a counter used only by the loop is declared in the header",
         [&] { return loop(nullptr); },
         {{"i", intType}},
         {"0 for(int i = 0; i < n; i += 1)", "1 y = i;"}},
        {"a counter read after the loop is declared before it",
         [&] { return loop(Assign(y, i)); },
         {{"i", intType}},
         {"0 int i;", "0 for(i = 0; i < n; i += 1)", "1 y = i;", "0 y = i;"}},
        {"a bound first read in the header is declared before the for",
         [&] { return loop(nullptr); },
         {{"n", intType}},
         {"0 int n;", "0 for(i = 0; i < n; i += 1)", "1 y = i;"}},
        {"of two initialisers neither is declared in the header",
         [&] {
             // With two initialisers the header cannot hold a declaration. Both i and x get their
             // own lines before the for.
             std::vector<LineAt> lines = ForHeader(0, {Assign(i, Var(0)), Assign(x, Var(1))},
                                                   Expression(Join(i, kOpLess, x)), {Line(i, kCppAddAssign, Var(1))});
             lines.push_back({1, Assign(y, i)});
             return lines;
         },
         {{"i", intType}, {"x", intType}},
         {"0 int i;", "0 int x;", "0 for(i = 0, x = 1; i < x; i += 1)", "1 y = i;"}},
    });
}

TEST_F(Declarations, CasesAndBlockScopes) {
    // if(c) switch(y) { case 1: x = 1; break-free; case 2: x = 2; y = x; }
    auto cases = [&](bool bothAssign) {
        // Only x = 1 under case 1 assigns x unless bothAssign also turns case 2's line into x = 2.
        // The two rows show how this decides whether the declaration sits at depth 1 or depth 0.
        return std::vector<LineAt>{{0, Assign(y, Var(0))},
                                   {0, If(c)},
                                   {1, Switch(y)},
                                   {2, CaseLabel(1)},
                                   {3, Assign(x, Var(1))},
                                   {2, CaseLabel(2)},
                                   {3, bothAssign ? Assign(x, Var(2)) : Assign(y, Var(2))},
                                   {3, Assign(y, x)}};
    };
    RunRows({
        {"assigned under two cases: before the switch",
         [&] { return cases(true); },
         {{"x", intType}},
         {"0 y = 0;", "0 if(c)", "1 int x;", "1 switch(y)", "2 case 1:", "3 x = 1;", "2 case 2:", "3 x = 2;",
          "3 y = x;"}},
        {"assigned under one case: at depth 0",
         [&] { return cases(false); },
         {{"x", intType}},
         {"0 y = 0;", "0 int x;", "0 if(c)", "1 switch(y)", "2 case 1:", "3 x = 1;", "2 case 2:", "3 y = 2;",
          "3 y = x;"}},
        // Line k begins at instruction k: the block of the if body begins at 3.
        {"a block's local is declared at the head of its block",
         [&] {
             // x has scopeFirst 2, so its declaration goes to the head of the if body at depth 1,
             // not before the if at depth 0.
             return std::vector<LineAt>{{0, If(c)}, {1, Assign(y, Var(1))}, {1, If(y)}, {2, Assign(x, Var(5))},
                                        {1, Assign(y, x)}};
         },
         {{"x", intType, 2}},
         {"0 if(c)", "1 int x;", "1 y = 1;", "1 if(y)", "2 x = 5;", "1 y = x;"}},
    });
}

TEST_F(Declarations, ObjectsAreConstructedByTheirDeclaration) {
    // T has a destructor ~T, while the struct P below has none. This difference decides whether
    // destructor-like calls are dropped.
    vSymTypeUDT* classT = registry.CreateUDT("T", 8, kUdtClass, 0, true);
    classT->AddMethod("~T", nullptr, kMethodVanilla, kAccessPublic, -1, true);
    vSymTypeUDT* plain = registry.CreateUDT("P", 8, kUdtStruct, 0, true);
    const Var t = Typed("t", classT);
    const Var p = Typed("p", plain);
    RunRows({
        {"two arguments; the destructor call goes",
         [&] {
             // The constructor call with two arguments becomes "T t(1, 2);". A declared object is
             // destroyed by its own scope, so the trailing t.~T() line disappears.
             return std::vector<LineAt>{{0, CallLine(t, kCppDot, "T", {new vCppVariable(1), new vCppVariable(2)})},
                                        {0, Call("f", {new vCppVariable(t)})},
                                        {0, CallLine(t, kCppDot, "~T", {})}};
         },
         {{"t", classT}},
         {"0 T t(1, 2);", "0 f(t);"}},
        {"one argument",
         [&] { return std::vector<LineAt>{{0, CallLine(t, kCppDot, "T", {new vCppVariable(1)})}}; },
         {{"t", classT}},
         {"0 T t = 1;"}},
        {"no argument",
         [&] { return std::vector<LineAt>{{0, CallLine(t, kCppDot, "T", {})}}; },
         {{"t", classT}},
         {"0 T t;"}},
        // The form method calls take: the object inside the call phrase.
        {"a construction held in one method call",
         [&] {
             // Same construction, but with the object held inside the method-call phrase rather
             // than placed before a dot. The result is also "T t(1, 2);".
             return std::vector<LineAt>{
                 {0, MethodCall(t, classT, "T", {new vCppVariable(1), new vCppVariable(2)})},
                 {0, MethodCall(t, classT, "Run", {})}};
         },
         {{"t", classT}},
         {"0 T t(1, 2);", "0 t.Run();"}},
        {"a method call that constructs nothing stays",
         [&] { return std::vector<LineAt>{{0, MethodCall(t, classT, "Run", {})}}; },
         {{"t", classT}},
         {"0 T t;", "0 t.Run();"}},
        {"a structure without destructor keeps its destructor-like lines alone",
         [&] { return std::vector<LineAt>{{0, Assign(p, y)}, {0, CallLine(p, kCppDot, "~P", {})}}; },
         {{"p", plain}},
         {"0 P p = y;", "0 p.~P();"}},
    });
}

// A prototype `int f(T a, const char* format, ...)` of the registry.
CppName* Prototype(namestest::Registry& registry, CppName& record, vSymType* udt, vSymType* charPointer) {
    // The prototype is a cdecl function type with two fixed arguments plus the variadic flag. The
    // argument named "format" is the one that va_start is expected to name.
    auto* signature = registry.CreateFunctionType(kCallCdecl, 2, true, true);
    signature->AddArgument(udt, "a", true);
    signature->AddArgument(charPointer, "format", true);
    signature->variadic = 1;
    signature->returnType = registry.FindType(kTagBaseType, "int");
    // The function symbol built here is stored in record, and the record is marked variadic.
    record.symbol = registry.CreateFunction(nullptr, "f", 0x1000, 16, signature, true, true);
    record.kind = 1;
    record.name = "f";
    record.isVariadic = 1;
    // The returned pointer points at the caller's record. The record has to outlive the
    // RewriteFunction that holds it.
    return &record;
}

// Walks the argument pointer through a whole sequence. First ap = __$VarArg followed by ap += 4
// becomes va_start(ap, format). Then ap += 4 followed by reads at ap[-1] or ap[-4] become va_arg.
// Finally ap = 0 becomes va_end. The destructor call on the by-value argument a is dropped, and ap
// gains a va_list declaration.
TEST_F(Declarations, VariableArgumentsReadThroughTheMacros) {
    vSymTypeUDT* classT = registry.CreateUDT("T", 8, kUdtClass, 0, true);
    CppName record;
    Var ap = Typed("ap", charPointer);
    Var area("__$VarArg", kVarName);
    // The area variable is marked set and addressed. This is the form the start of the argument
    // walk takes.
    area.state = kVarSet;
    area.addressing = kAddrAddress;
    Var fetch = Join(ap, kOpIndex, -1);
    // The closing bracket completes ap[-1], so the phrase prints as an index expression.
    fetch.AddClosingBracket();
    Var copy = Typed("q", charPointer);
    // Read through the `char*` list without a type from its context: the
    // argument was promoted to int.
    Var narrow = Join(ap, kOpIndex, -4);
    narrow.AddClosingBracket();
    narrow.typeRef.type = registry.FindType(kTagBaseType, "char");

    StatementList code;
    FillAt(code, {{0, Assign(ap, area)},
                  {0, Assign(y, Name("format"))},
                  {0, Line(ap, kCppAddAssign, Var(4))},
                  {0, Line(x, kCppAssign, fetch)},
                  {0, Assign(copy, ap)},
                  {0, Line(ap, kCppAddAssign, Var(4))},
                  {0, Expression(narrow)},
                  {0, CallLine(Name("a"), kCppDot, "~T", {})},
                  {0, Assign(ap, Var(0))},
                  {0, Assign(y, x)}});
    // The fetched value is printed as an int: the type its phrase expects.
    auto fetched = std::next(code.lines.begin(), 3);
    // Phrase 2 of the line x = ap[-1] is the fetch: x is phrase 0 and = is phrase 1. Its type hint
    // of int makes the output "va_arg(ap, int)".
    static_cast<vCppVariable*>(fetched->phrases->At(2))->typeHint.type = intType;
    RewriteFunction function{code};
    function.prototype = Prototype(registry, record, classT, charPointer);
    // Only ap is registered as a local, so "va_list ap;" is the only declaration the run adds.
    function.variables.push_back({&ap, 0, -1});
    RunFinalRewrites(function);
    EXPECT_EQ(TextsAt(code),
              (std::vector<std::string>{"0 va_list ap;", "0 va_start(ap, format);", "0 y = format;",
                                        "0 x = va_arg(ap, int);", "0 q = ap;",
                                        "0 va_arg(ap, int)", "0 va_end(ap);", "0 y = x;"}));
}

TEST_F(Declarations, AnUndeclaredArgumentPointerStaysAsItIs) {
    // The pointer lives in a register: nothing declares it, so no macro can
    // name it.
    Var area("__$VarArg", kVarName);
    // The area is prepared as in the test above, but the pointer here is a register, not a
    // declared local.
    area.state = kVarSet;
    area.addressing = kAddrAddress;
    const Var reg("eax", kVarRegister);
    StatementList code;
    FillAt(code, {{0, Assign(reg, area)}, {0, Line(reg, kCppAddAssign, Var(4))}, {0, Assign(reg, Var(0))}});
    RewriteFunction function{code};
    // VarArgMacros reports no change, and the three lines print exactly as they were built.
    EXPECT_FALSE(VarArgMacros(function));
    EXPECT_EQ(TextsAt(code), (std::vector<std::string>{"0 eax = __$VarArg;", "0 eax += 4;", "0 eax = 0;"}));
}

}  // namespace
