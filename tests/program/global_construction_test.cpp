// The dynamic initialisers of globals: the questions asked of their lines,
// and the folding of an initialiser into the global it constructs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cpp/vCppFunctionCall.h"
#include "decompiler/vFunction.h"
#include "names/CppName.h"
#include "program/GlobalConstruction.h"
#include "program/InitialiserQueries.h"
#include "program/ModuleEntities.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"
#include "tests/cpp_phrases/PhraseTestSupport.h"

using namespace phrasetest;

namespace {

// Operator code the cases place between a global and the call that constructs it; the assigning
// cases use kCppAssign in that same position.
constexpr int kMemberOp = 34;

// Allocates the call with new and appends the arguments in the order given, so argument 0 is the
// first phrase listed.
vCppFunctionCall* Call(const std::string& name, std::initializer_list<vPhrase*> arguments) {
    auto* call = new vCppFunctionCall(0);
    call->name = name;
    for (vPhrase* argument : arguments) call->arguments.push_back(argument);
    return call;
}

// A function whose statement lines are the given phrase lists.
std::unique_ptr<vFunction> WithLines(std::initializer_list<std::initializer_list<vPhrase*>> lines) {
    // Each inner list becomes one statement line in the order given, so the first list is
    // lines[0].
    auto function = std::make_unique<vFunction>(0x401000, 0x401010);
    for (auto phrases : lines) {
        auto* list = new vPhraseList;
        Fill(*list, phrases);
        function->code.AppendLine(0, 0, 0, list);
    }
    function->decompiled = true;
    return function;
}

// Maps phrases to their printed text so results can be compared as plain strings.
std::vector<std::string> Texts(const std::vector<vPhrase*>& phrases) {
    std::vector<std::string> texts;
    for (vPhrase* phrase : phrases) texts.push_back(phrase->Text());
    return texts;
}

TEST(InitialiserQueries, Table) {
    struct Case {
        const char* what;
        std::unique_ptr<vFunction> function;
        std::pair<std::string, std::string> calls;
        InitialisedObjectAnswer object;
        std::string atexit;
        std::vector<std::string> values;
    };
    // Reading a row: a line that opens with a call puts that call's name first in the pair, and an
    // atexit call on the second line puts "atexit" second and its argument in AtexitArgument; form
    // is 1 for a constructed or assigned global and 2 for the vector constructor iterator, whose
    // first argument is the global; a lone other call gives result 0, and a call followed by more
    // phrases gives -1.
    Case cases[] = {
        {"constructed, destructor registered",
         WithLines({{Variable("gObj"), Operator(kMemberOp), Call("Registry", {})},
                    {Call("atexit", {Variable("$E2")})}}),
         {"", "atexit"}, {1, "gObj", 1}, "$E2", {}},
        {"assigned", WithLines({{Variable("gX"), Operator(kCppAssign), Variable("y")}}), {"", ""}, {1, "gX", 1}, "",
         {"y"}},
        {"constructors with arguments",
         WithLines({{Variable("gA"), Operator(kMemberOp), Call("T", {Variable("one")})},
                    {Variable("gA"), Operator(kMemberOp), Call("T", {Variable("a"), Variable("b")})}}),
         {"", ""}, {1, "gA", 1}, "", {"one", "T(a, b)"}},
        {"vector constructor",
         WithLines({{Call("`vector constructor iterator'", {Variable("gArr"), Variable("n")})}}),
         {"`vector constructor iterator'", ""}, {1, "gArr", 2}, "", {}},
        {"another single call", WithLines({{Call("Other", {})}}), {"Other", ""}, {0, "", 0}, "", {}},
        {"a call and more", WithLines({{Call("Other", {}), Operator(kCppAssign)}}), {"Other", ""}, {-1, "", 0}, "",
         {}},
    };
    for (Case& c : cases) {
        // Labels any failure with the row's description.
        SCOPED_TRACE(c.what);
        const Lines& lines = c.function->code.lines;
        EXPECT_EQ(OpeningCallNames(lines), c.calls);
        InitialisedObjectAnswer object = InitialisedObject(lines);
        EXPECT_EQ(object.result, c.object.result);
        EXPECT_EQ(object.name, c.object.name);
        EXPECT_EQ(object.form, c.object.form);
        EXPECT_EQ(AtexitArgument(lines), c.atexit);
        // A constructor with one argument contributes that argument and one with several
        // contributes the whole call, as "one" and "T(a, b)"; an assignment contributes its right
        // side.
        EXPECT_EQ(Texts(InitialValues(lines)), c.values);
    }
}

// A module with the initialiser table "$S1", its initialiser and the global.
struct InitialiserModule {
    vMsSymType registry;
    SectionTable sections;
    // Declared after sections because members are built in declaration order and the module is
    // constructed from that table.
    vModule module{"m.obj", sections};
    CppName initialiserName;
    std::unique_ptr<vFunction> initialiser;

    // Installs the registry as gSymTypes, then adds entities in this order: gObj (only when
    // withGlobal), the table "$S1", and the initialiser, whose prototype name is also "$S1".
    explicit InitialiserModule(std::unique_ptr<vFunction> function, bool withGlobal) : initialiser(std::move(function)) {
        gSymTypes = &registry;
        vSymTypeCompiland* compiland = module.GetCompiland(true);
        auto data = [&](const char* name, uint32_t address) {
            vSymTypeData* symbol = registry.CreateGlobalData(compiland, name, 0, address, nullptr, true);
            module.entities.push_back(std::make_unique<vCppData>(nullptr, nullptr, symbol));
        };
        if (withGlobal) data("gObj", 0x403000);
        data("$S1", 0x403010);
        initialiserName.name = "$S1";
        initialiser->prototype = &initialiserName;
        module.entities.push_back(std::make_unique<vCppFunction>(initialiser.get(), 0));
    }
    // Clears the prototype first because it points at initialiserName, a member destroyed along
    // with this object, and resets gSymTypes last; a second live instance would share that global
    // and then lose it.
    ~InitialiserModule() {
        initialiser->prototype = nullptr;
        module.entities.clear();
        gSymTypes = nullptr;
    }
};

// Recognition returns 1, marks the global constructed and takes the constructor's single argument
// as its value.
TEST(GlobalConstruction, InitialiserFoldsIntoItsGlobal) {
    InitialiserModule m(WithLines({{Variable("gObj"), Operator(kMemberOp), Call("Registry", {Variable("one")})}}),
                        true);
    EXPECT_EQ(RecogniseGlobalConstruction(m.module), 1);
    ASSERT_EQ(m.module.entities.size(), 1u);  // the table and the initialiser are gone
    auto& global = static_cast<vCppData&>(*m.module.entities[0]);
    EXPECT_EQ(global.Name(), "gObj");
    EXPECT_TRUE(global.constructed);
    EXPECT_EQ(Texts(global.initialValues), (std::vector<std::string>{"one"}));
}

// gElsewhere has no data symbol in this module, so recognition fails with -1 and records problem
// kind 5 under that name.
TEST(GlobalConstruction, GlobalOfAnotherModuleIsProblemFive) {
    InitialiserModule m(WithLines({{Variable("gElsewhere"), Operator(kCppAssign), Variable("y")}}), true);
    EXPECT_EQ(RecogniseGlobalConstruction(m.module), -1);
    EXPECT_TRUE(m.module.hasProblem);
    EXPECT_EQ(m.module.problem.kind, 5);
    EXPECT_EQ(m.module.problem.name, "gElsewhere");
}

// A lone call to Other matches no known shape, so recognition returns -1 without setting a module
// problem and logs a warning instead.
TEST(GlobalConstruction, UnreadableInitialiserIsWarned) {
    Warnings warnings;
    InitialiserModule m(WithLines({{Call("Other", {})}}), true);
    EXPECT_EQ(RecogniseGlobalConstruction(m.module), -1);
    EXPECT_FALSE(m.module.hasProblem);
    // The warning carries the initialiser's text.
    bool warned = false;
    // The fixed message and the initialiser text "Other()" must both appear on the same line.
    for (const std::string& line : Warnings::Lines())
        warned |= line.find("Module: Can't recognition design of global variable\n\t\t") != std::string::npos &&
                  line.find("Other()") != std::string::npos;
    EXPECT_TRUE(warned);
}

}  // namespace
