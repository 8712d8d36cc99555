// The constructor and destructor passes on line lists built by hand: which
// lines become member initialisers, how many virtual-table stores go, what a
// destructor loses; and the initialiser list in the prototype line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/names/NamesTestSupport.h"
#include "tests/rewrites/RewriteTestLines.h"
#include "vars/Var.h"

namespace {

using namespace rewritetest;

struct DepthLine {
    int32_t depth;
    vPhraseList* phrases;
};

// Line i is appended with the source span start i to i+1, so every line gets its own one-wide span
// in list order, at the depth its DepthLine gives.
void FillAtDepths(StatementList& code, const std::vector<DepthLine>& lines) {
    int32_t start = 0;
    for (const DepthLine& line : lines) code.AppendLine(line.depth, start, start + 1, line.phrases), ++start;
}

// Places every line at depth zero and keeps the given order, for cases with no nesting.
std::vector<DepthLine> AtDepthZero(const std::vector<vPhraseList*>& lines) {
    std::vector<DepthLine> placed;
    for (vPhraseList* line : lines) placed.push_back({0, line});
    return placed;
}

// The pass stores its list in the record as a vPhraseList, which is why the field is cast back
// here; a null field prints as "(none)" so a row can expect that no initialiser list was made.
std::string InitializerText(const CppName& record) {
    return record.initializers ? static_cast<vPhraseList*>(record.initializers)->Text() : std::string("(none)");
}

// Classes of the hierarchy the cases use: Plain and Member have no virtual table;
// Widget derives from Base, Pair from Base and Other, Trio from Pair and
// Other (Base, Other and Pair have virtual tables).
class ClassPasses : public namestest::NamesTest {
protected:
    // Only classes made with a virtual table get a table pointer in the rows. Pair takes both Base
    // and Other as bases, which the rows count as two table pointers. Trio adds Other to Pair,
    // which gives the three that the Trio row expects.
    void SetUp() override {
        NamesTest::SetUp();
        vSymTypeUDT* base = Class("Base", true);
        vSymTypeUDT* other = Class("Other", true);
        Class("Plain", false);
        Class("Member", false);
        Class("Widget", true)->AddBaseClass(base, 3, 0);
        vSymTypeUDT* pair = Class("Pair", true);
        pair->AddBaseClass(base, 3, 0);
        pair->AddBaseClass(other, 3, 8);
        vSymTypeUDT* trio = Class("Trio", true);
        trio->AddBaseClass(pair, 3, 0);
        trio->AddBaseClass(other, 3, 16);
    }

    // Every class here has the same size and a class kind; a vtable shape is attached only when
    // virtualTable is set, so Plain and Member have none.
    vSymTypeUDT* Class(const char* name, bool virtualTable) {
        vSymTypeUDT* udt = registry.CreateUDT(name, 24, kUdtClass, 0, true);
        if (virtualTable) udt->vtableShape = registry.CreateVTableShape(2, true);
        return udt;
    }

    // The name record of the class's constructor or destructor.
    static void Describe(CppName& record, const std::string& className, bool destructor) {
        // The name takes the form Class::Class, or Class::~Class for a destructor, so "Widget"
        // with destructor set gives "Widget::~Widget"; PrototypeText prints this name before any
        // initialiser list.
        record.kind = 1;
        record.hasPrototype = 1;
        record.className = className;
        record.isMember = 1;
        record.name = className + "::" + (destructor ? "~" : "") + className;
    }
};

TEST_F(ClassPasses, ConstructorLinesBecomeInitialisers) {
    const Var self("this", kVarThis);
    // Builds the table store "this->vftable = table"; the Widget, Pair and Trio rows count how
    // many of these the pass removes.
    auto store = [] { return Assign(ThisMember("vftable"), Name("table")); };
    // Builds a member construction such as "this->m.Member::Member(a, b)". The pass turns a
    // construction with arguments into the list entry "m(a, b)".
    auto member = [](const char* name, std::vector<const char*> arguments) {
        return CallLine(ThisMember(name), kCppDot, "Member::Member", Arguments(arguments));
    };
    struct Row {
        const char* what;
        const char* className;
        std::function<std::vector<DepthLine>()> lines;
        std::vector<std::string> body;
        std::string initializers;
    };
    // Each row names its class, the lines, the body the pass should leave and the initialiser list
    // it should write into the record.
    const Row rows[] = {
        {"no table store: constructions until the first assignment", "Plain",
         [&] {
             // Trace: m, n, Base::Base(x) and p come before the first assignment to this->k, so
             // all four leave the body. n has no arguments and adds nothing to the list. The
             // assignment ends the list, so q stays in the body. The final return of this is
             // dropped.
             return AtDepthZero({member("m", {"a", "b"}), member("n", {}), Call("Base::Base", Arguments({"x"})),
                                 member("p", {"c"}), Assign(ThisMember("k"), Name("v")), member("q", {"d"}),
                                 Return(self)});
         },
         {"this->k = v;", "this->q.Member::Member(d);"}, "m(a, b), Base::Base(x), p(c)"},
        {"no table store: calls that hold their object", "Plain",
         [&] {
             // frame(w, h) and other.Member(x) become list entries. spare, called with no
             // arguments, leaves without an entry. late comes after the assignment to this->k, so
             // it stays as a statement.
             vSymType* part = registry.FindType(kTagUDT, "Member");
             return AtDepthZero({MethodCall(ThisMember("frame"), part, "Member", Arguments({"w", "h"})),
                                 MethodCall(ThisMember("spare"), part, "Member", {}),
                                 MethodCall(Name("other"), part, "Member", Arguments({"x"})),
                                 Assign(ThisMember("k"), Name("v")),
                                 MethodCall(ThisMember("late"), part, "Member", {})});
         },
         {"this->k = v;", "this->late.Member();"}, "frame(w, h), other.Member(x)"},
        {"no table store: another statement ends the list", "Plain",
         [&] { return AtDepthZero({member("m", {"a"}), Call("Prepare", {}), member("n", {"b"})}); },
         {"Prepare();", "this->n.Member::Member(b);"}, "m(a)"},
        {"no table store: nothing to take", "Plain",
         [&] { return AtDepthZero({Assign(ThisMember("k"), Name("v")), Return(self)}); }, {"this->k = v;"},
         "(none)"},
        {"a table store: everything before it goes", "Widget",
         [&] {
             // Widget has one table pointer, so the single store is the boundary: every line
             // before it leaves the body. Only Base(x) and m(v) become entries; Prepare() and the
             // argument-less n construction vanish. After the store, the return nested under the
             // if stays as "return;". The return of this at depth zero goes.
             return std::vector<DepthLine>{{0, Call("Base", Arguments({"x"}))},
                                           {0, Assign(ThisMember("m"), Name("v"))},
                                           {0, Call("Prepare", {})},
                                           {0, member("n", {})},
                                           {0, store()},
                                           {0, Assign(ThisMember("k"), Name("w"))},
                                           {0, If(Name("c"))},
                                           {1, Return(self)},
                                           {0, Return(self)}};
         },
         {"this->k = w;", "if(c)", "return;"}, "Base(x), m(v)"},
        {"two table pointers: the third store stays", "Pair",
         [&] {
             // With two table pointers in Pair, the first two stores go and the assignment between
             // them becomes a(1). The third store, written through this->part, stays in the body,
             // and x = 2 after it is untouched.
             return AtDepthZero({store(), Assign(ThisMember("a"), Var(1)), store(),
                                 Assign(Join(ThisMember("part"), kOpDot, Name("vftable")), Name("table")),
                                 Assign(Name("x"), Var(2))});
         },
         {"this->part.vftable = table;", "x = 2;"}, "a(1)"},
        {"three table pointers through a base with two", "Trio",
         [&] {
             // The same lines as the Pair row, but Trio has three table pointers, so the store
             // through this->part also goes and only x = 2 is left.
             return AtDepthZero({store(), Assign(ThisMember("a"), Var(1)), store(),
                                 Assign(Join(ThisMember("part"), kOpDot, Name("vftable")), Name("table")),
                                 Assign(Name("x"), Var(2))});
         },
         {"x = 2;"}, "a(1)"},
        {"fewer stores than table pointers: the list ends as without", "Pair",
         [&] {
             // Only one store is given for Pair's two pointers. That store still leaves the body,
             // but the list then stops at this->a = 1, as in the rows without a store, so only
             // Base(x) is taken.
             return AtDepthZero({Call("Base", Arguments({"x"})), store(), Assign(ThisMember("a"), Var(1)),
                                 Assign(Name("x"), Var(2))});
         },
         {"this->a = 1;", "x = 2;"}, "Base(x)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        FillAtDepths(code, row.lines());
        CppName record;
        Describe(record, row.className, false);
        // The pass reads the lines through function and writes the initialiser list into the
        // record that prototype points at. Each row builds a fresh list and record, so no list
        // carries over between rows.
        RewriteFunction function{code};
        function.prototype = &record;
        function.isConstructor = true;
        // The pass reports true on every row, including the one where it finds nothing to take.
        EXPECT_TRUE(ConstructorInit(function));
        EXPECT_EQ(Texts(code), row.body);
        EXPECT_EQ(InitializerText(record), row.initializers);
    }
}

TEST_F(ClassPasses, DefaultConstructionsAreDropped) {
    // An array member built by the vector helper is the class's own only
    // when its owner is the class; a foreign one is a statement of the body.
    Var ownArray = ThisMember("cells");
    // The owner matches the class in the record, Plain, and the expected body no longer holds the
    // this->cells call, so the pass treats it as the class's own.
    ownArray.typeRef.owner = registry.FindType(kTagUDT, "Plain");
    Var foreignArray = Name("cells");
    // This owner is Widget, not the record's Plain, so the call on cells survives as the one
    // vector line in the expected body.
    foreignArray.typeRef.owner = registry.FindType(kTagUDT, "Widget");
    auto vector = [](const Var& array) {
        return Call("`vector constructor iterator'", {new vCppVariable(array), new vCppVariable(4)});
    };
    // A constructor called on an object by its short name.
    Var object = Name("o");
    // With Member as its type, the call on o by the short name Member is one of the lines the
    // expectation drops.
    object.typeRef.type = registry.FindType(kTagUDT, "Member");
    StatementList code;
    FillAtDepths(code, AtDepthZero({vector(ownArray), CallLine(object, kCppDot, "Member", {}),
                                    CallLine(ThisMember("n"), kCppDot, "Member::Member", {}),
                                    CallLine(ThisMember("m"), kCppDot, "Member::Member", Arguments({"a"})),
                                    vector(foreignArray), Assign(Name("x"), Var(2))}));
    CppName record;
    Describe(record, "Plain", false);
    RewriteFunction function{code};
    function.prototype = &record;
    // The pass's answer is not checked here; this case only looks at which lines remain and which
    // list is written.
    ConstructorInit(function);
    // Only the foreign cells call and x = 2 remain. The own array, o.Member() and the
    // argument-less n construction are dropped with no entry, and only m(a) has arguments to
    // become the list.
    EXPECT_EQ(Texts(code), (std::vector<std::string>{"`vector constructor iterator'(cells, 4);", "x = 2;"}));
    EXPECT_EQ(InitializerText(record), "m(a)");
}

TEST_F(ClassPasses, ThePrototypeLinePrintsTheListAndADecompilationReplacesIt) {
    CppName record;
    Describe(record, "Plain", false);
    {
        StatementList code;
        // The single line is a base construction with arguments, so it moves into the list whole
        // and the body is left with no lines.
        FillAtDepths(code, AtDepthZero({Call("Base::Base", Arguments({"x", "y"}))}));
        RewriteFunction function{code};
        function.prototype = &record;
        ConstructorInit(function);
        EXPECT_TRUE(code.lines.empty());
    }
    // The list outlives the lines it was taken from.
    EXPECT_EQ(record.PrototypeText(), "Plain::Plain() : Base::Base(x, y)");
    // A second run on the same record, over a body with nothing to take, sets the initialiser list
    // back to null. The prototype then prints with no " : " part.
    StatementList code;
    FillAtDepths(code, AtDepthZero({Assign(Name("x"), Var(2))}));
    RewriteFunction function{code};
    function.prototype = &record;
    ConstructorInit(function);
    EXPECT_EQ(record.initializers, nullptr);
    EXPECT_EQ(record.PrototypeText(), "Plain::Plain()");
}

TEST_F(ClassPasses, DestructorsLoseTableStoresAndMemberDestructions) {
    Var ownArray = ThisMember("cells");
    // Here the owner Widget matches the destructor's class, so the own array's destructor call is
    // removed. The foreign array, owned by Plain, keeps its call in the body.
    ownArray.typeRef.owner = registry.FindType(kTagUDT, "Widget");
    Var foreignArray = Name("cells");
    foreignArray.typeRef.owner = registry.FindType(kTagUDT, "Plain");
    auto vector = [](const Var& array) {
        return Call("`eh vector destructor iterator'", {new vCppVariable(array), new vCppVariable(4)});
    };
    struct Row {
        const char* what;
        std::function<std::vector<vPhraseList*>()> lines;
        bool changed;
        std::vector<std::string> body;
    };
    const Row rows[] = {
        {"stores, members and bases go",
         [&] {
             // The table store, the member destructions of m and n, the own array's vector call
             // and ~Base all go. Only printf(s) and the foreign array's call are left, in their
             // original order.
             return std::vector{Assign(ThisMember("vftable"), Name("table")), Call("printf", Arguments({"s"})),
                                CallLine(ThisMember("m"), kCppDot, "Member::~Member", {}), vector(ownArray),
                                vector(foreignArray), Call("~Base", {}),
                                MethodCall(ThisMember("n"), registry.FindType(kTagUDT, "Member"), "~Member", {})};
         },
         true, {"printf(s);", "`eh vector destructor iterator'(cells, 4);"}},
        {"nothing of the compiler's", [&] { return std::vector{Call("printf", Arguments({"s"}))}; }, false,
         {"printf(s);"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StatementList code;
        FillAtDepths(code, AtDepthZero(row.lines()));
        CppName record;
        Describe(record, "Widget", true);
        RewriteFunction function{code};
        function.prototype = &record;
        function.isDestructor = true;
        // DestructorCleanup reports whether it removed anything: true when the lines hold table
        // stores or member or base destructions, false for the row with only printf.
        EXPECT_EQ(DestructorCleanup(function), row.changed);
        EXPECT_EQ(Texts(code), row.body);
    }
}

}  // namespace
