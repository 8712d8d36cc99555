// Call targets through virtual-function tables and interfaces, on the test
// programs: the table of a class found by its decorated symbol, pure virtual
// slots resolved to a derived class's override, C-style interface calls,
// the callees a function records, and arrays typed after the compiler's
// array iterator routines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "decompiler/VTableNames.h"
#include "decompiler/VirtualCalls.h"
#include "host/segment.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"
#include "tests/common/FileBytes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;
using decompilertest::ErrorLines;
using test_files::ReadFile;

// The .cpp text of a function decompiled in single-function mode; empty
// when it got none.
std::string DecompiledText(const char* name, vFunction** function = nullptr) {
    gSingleFunctionMode = 1;
    vFunction* f = Program::Decompile(Program::Address(name));
    gSingleFunctionMode = 0;
    if (function) *function = f;
    return f && f->decompiled ? ReadFile(f->CppPath()) : std::string();
}

TEST(VTableNames, TablesAreNamedAsTheCompilerDecoratesThem) {
    // Widget is a class of the program, char_traits a structure.
    auto lookup = [](const std::string& name) -> vtables::TypeCode {
        if (name == "Widget" || name == "ns::Widget") return {vtables::TypeCode::kRecord, "V"};
        if (name == "std::char_traits<char>") return {vtables::TypeCode::kRecord, "U"};
        return {};
    };
    struct Case {
        const char* className;
        const char* baseName;
        const char* symbol;
    };
    const Case cases[] = {
        {"Shape", "", "??_7Shape@@6B@"},
        {"Badge", "Printable", "??_7Badge@@6BPrintable@@@"},
        {"ns::Widget", "", "??_7Widget@ns@@6B@"},
        {"outer::inner::Widget", "", "??_7Widget@inner@outer@@6B@"},
        // The base's namespace was named before: a back-reference.
        {"ns::Derived", "ns::Base", "??_7Derived@ns@@6BBase@1@@"},
        {"Holder<int>", "", "??_7?$Holder@H@@6B@"},
        {"Holder<const char *>", "", "??_7?$Holder@PBD@@6B@"},
        {"Holder<unsigned int>", "", "??_7?$Holder@I@@6B@"},
        {"Holder<Widget &>", "", "??_7?$Holder@AAVWidget@@@@6B@"},
        // The second Widget is the first name after the template's own.
        {"Pair<Widget *,Widget const *>", "", "??_7?$Pair@PAVWidget@@PBV1@@@6B@"},
        {"Buffer<16>", "", "??_7?$Buffer@$0BA@@@6B@"},
        {"std::basic_ios<char,std::char_traits<char> >", "",
         "??_7?$basic_ios@DU?$char_traits@D@std@@@std@@6B@"},
        // Names that cannot be decorated give no symbol.
        {"Holder<int", "", ""},
        {"Holder<int>>", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vtables::VTableSymbolName(c.className, c.baseName, lookup), c.symbol) << c.className;
    }
    // Bounded: a name beyond the limit, and templates nested too deeply.
    EXPECT_EQ(vtables::VTableSymbolName(std::string(vtables::kMaxClassNameLength + 1, 'A'), "", lookup), "");
    std::string deep = "A";
    for (int i = 0; i < 40; ++i) deep = "T<" + deep + ">";
    EXPECT_EQ(vtables::VTableSymbolName(deep, "", lookup), "");
}

TEST(VirtualCalls, SlotsOfTheTablesPrintAsMethodCalls) {
    Program program("programs/shapes.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    struct Case {
        const char* function;
        const char* expected;
    };
    const Case cases[] = {
        // Kind is Shape's own; Area and Perimeter are pure virtual slots.
        {"?Describe@@YAXPBVShape@@@Z", "shape->Kind(), shape->Area(), shape->Perimeter());"},
        {"?TotalArea@@YAHPBQAVShape@@H@Z", "esi += (*ebx)->Area();"},
        // Printable's own table is not in the image: its derived classes' are.
        {"?PrintAll@@YAXPBQAVPrintable@@H@Z", "\t\t(*edi)->Print();\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Capture capture;
        const std::string text = DecompiledText(c.function);
        EXPECT_EQ(ErrorLines(gLines), "");
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // The table found by its symbol is recorded in the class.
    auto* shape = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, "Shape"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetVTableAt(0), Program::Address("??_7Shape@@6B@"));
}

// `delete counter` on the object `new Counter(...)` made: the memory new
// returned becomes a Counter* when it is handed to the constructor, so the
// call through its table reaches the scalar deleting destructor, which takes
// its flags argument and removes it.
TEST(VirtualCalls, TheObjectNewMadeIsDeletedThroughItsTable) {
    Program program("programs/signatures.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    vFunction* main = nullptr;
    const std::string text = DecompiledText("_main", &main);
    EXPECT_EQ(ErrorLines(gLines), "");
    EXPECT_NE(text.find("\tedi = operator new(8);\n"
                        "\t((Counter*)edi)->Counter(\"counter\");\n"
                        "\t((Counter*)edi)->`scalar deleting destructor'(1);\n"),
              std::string::npos)
        << text;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->callees.Contains(Program::Address("??_GCounter@@UAEPAXI@Z")));
}

TEST(VirtualCalls, APureSlotCallsTheFirstOverride) {
    Program program("programs/shapes.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    vFunction* describe = nullptr;
    ASSERT_NE(DecompiledText("?Describe@@YAXPBVShape@@@Z", &describe), "");
    // Shape::Kind from Shape's table; Area and Perimeter from Rectangle's,
    // the first derived class; printf is a function of the program too.
    for (const char* callee : {"?Kind@Shape@@UBEPBDXZ", "?Area@Rectangle@@UBEHXZ", "?Perimeter@Rectangle@@UBEHXZ"})
        EXPECT_TRUE(describe->callees.Contains(Program::Address(callee))) << callee;
    EXPECT_FALSE(describe->callees.Contains(Program::Address("__purecall")));

    // The overrides in order, each class once; a target already tried is
    // passed over.
    auto* shape = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, "Shape"));
    ASSERT_NE(shape, nullptr);
    Array<uint32_t> tried;
    int cursor = 0;
    int32_t isCode = 0;
    const int32_t areaSlot = 4;
    uint32_t first = FindOverride(&cursor, 0, *shape, areaSlot, &isCode, tried);
    EXPECT_EQ(first, Program::Address("?Area@Rectangle@@UBEHXZ"));
    EXPECT_EQ(isCode, 1);
    tried.Add(first);
    // Square inherits Rectangle's Area: the same entry, passed over.
    uint32_t second = FindOverride(&cursor, 0, *shape, areaSlot, &isCode, tried);
    EXPECT_EQ(second, Program::Address("?Area@Circle@@UBEHXZ"));
}

TEST(VirtualCalls, ACyclicClassListEnds) {
    // A damaged hierarchy: two classes deriving from each other, each listed
    // as its own derived class several times, without tables.
    Program program("programs/shapes.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    vSymTypeUDT* a = gSymTypes->CreateUDT("CycleA", 8, kUdtClass, 0, true);
    vSymTypeUDT* b = gSymTypes->CreateUDT("CycleB", 8, kUdtClass, 0, true);
    a->AddBaseClass(b, 3, 0);
    b->AddBaseClass(a, 3, 0);
    a->derived.Add(a);
    a->derived.Add(b);
    a->derived.Add(b);
    EXPECT_EQ(vtables::BaseNamesAt(*a, 0), (std::vector<std::string>{"CycleB"}));
    Array<uint32_t> tried;
    int cursor = 0;
    int32_t isCode = 0;
    EXPECT_EQ(FindOverride(&cursor, 0, *a, 0, &isCode, tried), 0xFFFFFFFFu);
    EXPECT_EQ(cursor, a->derived.Count());
}

TEST(VirtualCalls, InterfaceCallsTakeTheObjectPushedLast) {
    Program program("programs/interfaces.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    struct Case {
        const char* function;
        const char* expected;
    };
    const Case cases[] = {
        {"?AddFive@@YAHPAUICounter@@@Z", "\treturn ICounter::Add(counter, 5);\n"},
        {"?ReadTwice@@YAHPAUICounter@@@Z", "\treturn ICounter::Get(counter) + ICounter::Get(counter);\n"},
        {"?ResetCounter@@YAXPAUICounter@@@Z", "\tICounter::Reset(counter);\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Capture capture;
        vFunction* function = nullptr;
        const std::string text = DecompiledText(c.function, &function);
        EXPECT_EQ(ErrorLines(gLines), "");
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // The targets are not known: nothing to decompile after it.
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->callees.Count(), 0);
    }
}

TEST(VirtualCalls, ImportCallsAddNoCallee) {
    // mainCRTStartup calls two imports through their slots (`call [__imp_X]`)
    // and three functions of the program.
    Program program("programs/shapes.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    vFunction* start = nullptr;
    ASSERT_NE(DecompiledText("_mainCRTStartup", &start), "");
    host::segment_t* text = host::get_segm_by_name(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(start->callees.Count(), 3);
    for (uint32_t callee : start->callees) EXPECT_TRUE(callee >= text->startEA && callee < text->endEA) << callee;
    EXPECT_TRUE(start->callees.Contains(Program::Address("_main")));
}

TEST(VirtualCalls, ArrayIteratorsTypeTheArrayTheyBuild) {
    Program program("programs/interfaces.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    struct Case {
        const char* function;
        const char* store;
        const char* className;
        int32_t count;
    };
    const Case cases[] = {
        {"?BuildCells@@YAXXZ", "_gCellStore", "Cell", 4},      // `vector constructor iterator'
        {"?DestroyCells@@YAXXZ", "_gCellStore", "Cell", 4},    // `eh vector destructor iterator'
        {"?BuildGhosts@@YAXXZ", "_gGhostStore", "Ghost", 3},   // a class known by its constructor only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Capture capture;
        const std::string text = DecompiledText(c.function);
        EXPECT_NE(text, "") << gLines;
        vSymType* store = gSymTypes->FindSymbolByAddress(Program::Address(c.store));
        ASSERT_NE(store, nullptr);
        vSymType* type = store->GetType();
        ASSERT_TRUE(type && type->IsArray()) << c.store;
        auto* array = static_cast<vSymTypeArray*>(type);
        EXPECT_EQ(array->count, c.count);
        EXPECT_EQ(ShortNameOfType(array->GetType()), c.className);
        EXPECT_EQ(array->GetSize(), uint32_t(8 * c.count));
        EXPECT_TRUE(store->HasFlag(kSymSizeKnown) && store->HasFlag(kSymFixed));
    }
}

}  // namespace
