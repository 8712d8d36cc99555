// The declaration printer: hand-built types against the exact text they print.
#include <gtest/gtest.h>

#include <functional>

#include "SymbolTestSupport.h"
#include "symbols/Declarations.h"

namespace {

using symtest::Capture;

// Each test gets a fresh registry and the common basic types; charPointer is a plain pointer to
// char that several cases share as an argument or element type.
struct DeclarationsTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};
    vSymTypePointer* charPointer = registry.CreatePointer(t.charType, true);

    // Builds a function type whose argument count is args.size(), sets its return type and names
    // the arguments arg0, arg1 and so on; a nullptr entry prints as "..." (the {charPointer,
    // nullptr} case prints "char*, ...").
    vSymTypeFunctionSignature* Signature(uint32_t convention, vSymType* returns, std::vector<vSymType*> args) {
        auto* f = registry.CreateFunctionType(convention, static_cast<int32_t>(args.size()), true, true);
        f->SetType(returns);
        for (size_t i = 0; i < args.size(); ++i) f->AddArgument(args[i], "arg" + std::to_string(i), true);
        return f;
    }
    // Adds a non-static member that defaults to public; bitOffset and bits are in bits, so a
    // 32-bit int at byte 8 is (64, 32).
    vSymTypeData* Member(vSymTypeUDT* udt, const char* name, vSymType* type, uint32_t bitOffset, uint32_t bits,
                         uint32_t access = kAccessPublic) {
        return udt->AddMember(name, type, bitOffset, bits, access, false, true, true);
    }

    // The bit-fields pack into the first word. The expected text keeps "wide:16" although 16 bits
    // is a full unsigned short, because it starts at bit 4. "whole" starts at bit 32 and prints
    // with no width.
    vSymTypeUDT* Flags() {
        auto* s = registry.CreateUDT("Flags", 8, kUdtStruct, 0, true);
        Member(s, "ready", t.uintType, 0, 1);
        Member(s, "mode", t.uintType, 1, 3);
        Member(s, "wide", t.ushortType, 4, 16);
        Member(s, "whole", t.shortType, 32, 16);
        return s;
    }

    // The expected text prints the bases with their access and the friend first. The private
    // "state" then prints without a label, as the class starts private. After that come the
    // protected and public sections, and Reset (access 1) goes under "private:". The nested enum
    // is not printed inside the class.
    vSymTypeUDT* Widget() {
        auto* base = registry.CreateUDT("Base", 4, kUdtClass, 0, true);
        auto* counted = registry.CreateUDT("Counted", 4, kUdtClass, 0, true);
        auto* inspector = registry.CreateUDT("Inspector", 4, kUdtClass, 0, true);
        auto* widget = registry.CreateUDT("Widget", 16, kUdtClass, 0, true);
        auto* state = registry.CreateEnum("Widget::State", t.intType, 0, true, true);
        state->AddEnumerator("Idle", 0, true, true);
        state->AddEnumerator("Busy", 1, true, true);
        widget->AddBaseClass(base, kAccessPublic, 0);
        widget->AddBaseClass(counted, kAccessPrivate, 4);
        widget->AddFriend(inspector, true);
        widget->AddNested("State", state, kAccessPublic, true);
        Member(widget, "state", state, 64, 32, kAccessPrivate);
        Member(widget, "size", t.intType, 96, 32, kAccessProtected);
        // The copy argument is a reference to Widget: pointer mode 1 in bit 5 prints as "&" (see
        // the "reference to a class" case). Neither the constructor added with it nor __vecDelDtor
        // appears in the expected text.
        auto* copy = Signature(kCallThiscall, t.voidType, {registry.CreatePointer(widget, true, 1u << 5)});
        widget->AddMethod("Draw", Signature(kCallThiscall, t.voidType, {}), kMethodIntroVirtual, 3, 0, true);
        widget->AddMethod("Area", Signature(kCallThiscall, t.intType, {}), kMethodPureIntroVirtual, 3, 4, true);
        widget->AddMethod("Count", Signature(kCallCdecl, t.intType, {}), kMethodStatic, 3, -4, true);
        widget->AddMember("instances", t.intType, 0, 32, kAccessPublic, true, true, true);
        widget->AddMethod("Reset", Signature(kCallThiscall, t.voidType, {t.intType}), kMethodVanilla, 1, -4, true);
        widget->AddMethod("Widget", copy, kMethodVanilla, 3, -4, true);
        widget->AddMethod("__vecDelDtor", Signature(kCallThiscall, t.voidType, {}), kMethodVirtual, 3, 8, true);
        // The vtable shape adds no line to the printed class.
        widget->AddVTable(registry.CreateVTableShape(3, true), true);
        return widget;
    }

    // asInt and asFloat share bit 32, so AddMember folds them into an anonymous union, which
    // prints as a nested "union" block after tag.
    vSymTypeUDT* Packet() {
        auto* s = registry.CreateUDT("Packet", 8, kUdtStruct, 0, true);
        Member(s, "tag", t.intType, 0, 32);
        Member(s, "asInt", t.intType, 32, 32);
        Member(s, "asFloat", t.floatType, 32, 32);
        return s;
    }

    // Explicit values 1, 2 and 4 print as "= value", while State's 0 and 1 print bare.
    vSymTypeEnum* Access() {
        auto* e = registry.CreateEnum("Access", t.intType, 0, true, true);
        e->AddEnumerator("Read", 1, true, true);
        e->AddEnumerator("Write", 2, true, true);
        e->AddEnumerator("Exec", 4, true, true);
        return e;
    }
};

// Each case's lambda builds its types when called, so every case adds fresh types to the shared
// registry.
TEST_F(DeclarationsTest, PrintsHandBuiltTypes) {
    auto* callbackType = Signature(kCallStdcall, t.intType, {t.intType, charPointer});
    auto* callback = registry.CreatePointer(callbackType, true);
    auto* callbackPointer = registry.CreatePointer(callback, true);
    auto* handler = registry.CreatePointer(Signature(kCallNone, t.voidType, {}), true);
    auto* printer = registry.CreatePointer(Signature(kCallCdecl, t.intType, {charPointer, nullptr}), true);
    // CreateArray takes the element count, element type, index type and total byte size: 4
    // pointers of 4 bytes make 16.
    auto* names = registry.CreateArray(4, charPointer, t.intType, 16, true, true);
    auto* row = registry.CreateArray(3, t.intType, t.intType, 12, true, true);
    // An array of rows prints the outer count first, giving "int grid[2][3]".
    auto* grid = registry.CreateArray(2, row, t.intType, 24, true, true);
    // DWORD32 names LONG32, which names int; GetSize at the end of the test resolves the chain to
    // 4.
    auto* long32 = registry.CreateTypedef(t.intType, "LONG32", true);
    auto* dword32 = registry.CreateTypedef(long32, "DWORD32", true);
    // The qualified name prints by its last part, giving "Klass& k".
    auto* klass = registry.CreateUDT("Ns::Klass", 4, kUdtClass, 0, true);

    struct Case {
        const char* what;
        std::function<std::string()> print;
        const char* expected;
    };
    // The second argument of GetDeclaration is an alignment column: 0 joins with one blank, while
    // "names" at 3 pads "char*" with three tabs.
    const Case cases[] = {
        {"struct with bit-fields", [&] { return Capture([&](std::FILE* f) { Flags()->PrintDeclaration(f, 0, ""); }); },
         "struct Flags\n"
         "{\n"
         "\tunsigned int\t\tready:1;\n"
         "\tunsigned int\t\tmode:3;\n"
         "\tunsigned short\t\twide:16;\n"
         "\tshort\t\t\t\twhole;\n"
         "};\n"
         "\n"},
        {"class with bases, friend, virtual methods and a nested enum",
         [&] { return Capture([&](std::FILE* f) { Widget()->PrintDeclaration(f, 0, ""); }); },
         "class Widget : public Base, private Counted\n"
         "{\n"
         "\tfriend class Inspector;\n"
         "\tState\t\tstate;\n"
         "protected:\n"
         "\tint\t\t\tsize;\n"
         "public:\n"
         "\tvirtual void Draw();\n"
         "\tvirtual int Area() = 0;\n"
         "\tstatic int Count();\n"
         "\tstatic int\t\t\tinstances;\n"
         "private:\n"
         "\tvoid Reset(int arg0);\n"
         "};\n"
         "\n"},
        {"the nested enum",
         [&] {
             // Finds the enum that the Widget case registered. This case only works because that
             // case runs first, and it prints the short name "State".
             return Capture([&](std::FILE* f) { registry.FindType(kTagEnum, "Widget::State")->PrintDeclaration(f, 0, ""); });
         },
         "enum State\n{\n\tIdle,\n\tBusy,\n};\n\n"},
        {"enum with values", [&] { return Capture([&](std::FILE* f) { Access()->PrintDeclaration(f, 0, ""); }); },
         "enum Access\n{\n\tRead\t\t= 1,\n\tWrite\t\t= 2,\n\tExec\t\t= 4,\n};\n\n"},
        {"indented enum", [&] { return EnumDefinition(*Access(), 1, "mode"); },
         "\tenum Access\n\t{\n\t\tRead\t\t= 1,\n\t\tWrite\t\t= 2,\n\t\tExec\t\t= 4,\n\t} mode;\n"},
        {"union inside a struct", [&] { return Capture([&](std::FILE* f) { Packet()->PrintDeclaration(f, 0, ""); }); },
         "struct Packet\n"
         "{\n"
         "\tint\t\ttag;\n"
         "\tunion \n"
         "\t{\n"
         "\t\tint\t\t\tasInt;\n"
         "\t\tfloat\t\tasFloat;\n"
         "\t};\n"
         "};\n"
         "\n"},
        {"pointer to function", [&] { return callback->GetDeclaration("callback", 0); },
         "int (__stdcall *callback)(int, char*)"},
        {"pointer to pointer to function", [&] { return callbackPointer->GetDeclaration("table", 2); },
         "int (__stdcall *table)(int, char*)*"},
        {"function without convention", [&] { return handler->GetDeclaration("handler", 0); },
         "void ( *handler)()"},
        {"variadic function", [&] { return printer->GetDeclaration("print", 0); },
         "int (__cdecl *print)(char*, ...)"},
        {"array of pointers", [&] { return names->GetDeclaration("names", 0); }, "char* names[4]"},
        {"aligned array of pointers", [&] { return names->GetDeclaration("names", 3); }, "char*\t\t\tnames[4]"},
        {"two-dimensional array", [&] { return grid->GetDeclaration("grid", 0); }, "int grid[2][3]"},
        {"typedef chain", [&] { return dword32->GetDeclaration("value", 0); }, "DWORD32 value"},
        {"pointer to typedef", [&] { return registry.CreatePointer(dword32, true)->GetDeclaration("p", 2); },
         "DWORD32*\tp"},
        {"reference to a class", [&] { return registry.CreatePointer(klass, true, 1u << 5)->GetDeclaration("k", 0); },
         "Klass& k"},
        {"template library classes", [&] {
             // Classes of the std and stlp_std namespaces print nothing, so both definitions
             // together yield an empty string.
             return ClassDefinition(*registry.CreateUDT("std::basic_string<char>", 28, kUdtClass, 0, true), 0, "") +
                    ClassDefinition(*registry.CreateUDT("stlp_std::vector<int>", 12, kUdtClass, 0, true), 0, "");
         },
         ""},
    };
    // Cases run in array order, which the nested-enum case relies on; c.what labels each failure.
    for (const Case& c : cases) EXPECT_EQ(c.print(), c.expected) << c.what;
    EXPECT_EQ(dword32->GetSize(), 4u);
}

TEST_F(DeclarationsTest, MemberAndMethodText) {
    auto* s = registry.CreateUDT("S", 8, kUdtStruct, 0, true);
    // A member without a type prints the placeholder "__unk__", which is aligned like any other
    // type name.
    auto* untyped = Member(s, "blob", nullptr, 0, 32);
    EXPECT_EQ(MemberDeclaration(*untyped, 0), "__unk__ blob");
    EXPECT_EQ(MemberDeclaration(*untyped, 3), "__unk__\t\t\tblob");

    // There are three ways to reach "...": a trailing nullptr argument, a nullptr as the only
    // argument (which prints "(...)" with no comma) and the variadic flag on an ordinary
    // signature.
    auto* variadic = Signature(kCallCdecl, t.intType, {charPointer, nullptr});
    auto* onlyDots = Signature(kCallCdecl, t.voidType, {nullptr});
    auto* flagged = Signature(kCallCdecl, t.voidType, {t.intType});
    flagged->variadic = 1;
    const std::pair<vSymTypeFunctionSignature*, const char*> cases[] = {
        {variadic, "int Log(char* arg0, ...)"},
        {onlyDots, "void Log(...)"},
        {flagged, "void Log(int arg0, ...)"},
    };
    // The qualified method name "Ns::Log" prints as plain "Log"; the second argument names the
    // owning class.
    for (auto [signature, expected] : cases)
        EXPECT_EQ(MethodPrototype(*s->AddMethod("Ns::Log", signature, 0, 3, -4, true), "S"), expected);

    // Constructors and destructors have no return type.
    auto* construct = Signature(kCallThiscall, t.voidType, {charPointer});
    auto* destruct = Signature(kCallThiscall, t.voidType, {});
    // A method named after the class, or after it with "~", prints without a return type.
    EXPECT_EQ(MethodPrototype(*s->AddMethod("S", construct, 0, 3, -4, true), "S"), "S(char* arg0)");
    EXPECT_EQ(MethodPrototype(*s->AddMethod("~S", destruct, 1, 3, -4, true), "S"), "~S()");
    // The qualified name and qualified class still give the short destructor form "~S()".
    EXPECT_EQ(MethodPrototype(*s->AddMethod("Ns::S::~S", destruct, 1, 3, -4, true), "Ns::S"), "~S()");

    // A private static member is declared under "private:".
    auto* c = registry.CreateUDT("C", 4, kUdtClass, 0, true);
    // The class starts private, so this public member gets an explicit "public:" label, and the
    // private static then switches back.
    Member(c, "value", t.intType, 0, 32, kAccessPublic);
    c->AddMember("count", t.intType, 0, 32, kAccessPrivate, true, true, true);
    EXPECT_EQ(ClassDefinition(*c, 0, ""), "class C\n{\npublic:\n\tint\t\tvalue;\nprivate:\n\tstatic int\t\tcount;\n};\n\n");

    // After the member is added, its kind is changed, so the printer takes its fallback line; the
    // test only searches for that line within the whole text.
    auto* bad = s->AddMember("count", t.intType, 0, 32, kAccessPublic, true, true, true);
    bad->dataKind = kDataGlobal;  // not a static member: printed as unknown
    EXPECT_NE(ClassDefinition(*s, 0, "").find("\tUnknown data SymTagData\n"), std::string::npos);
}

// C++ declarators of prototype lines: qualifiers kept, declarator groups for
// pointers to functions and arrays, returned declarators around the name.
TEST_F(DeclarationsTest, CppDeclarators) {
    // pointeeModifiers qualifies the pointee, so const lands before char here.
    auto* constChar = registry.CreatePointer(t.charType, true);
    constChar->pointeeModifiers = kModConst;
    // The pointee is itself a pointer, so the const follows its star: "char* const* names".
    auto* constPointerToPointer = registry.CreatePointer(charPointer, true);
    constPointerToPointer->pointeeModifiers = kModConst;
    auto* row = registry.CreateArray(4, t.intType, t.intType, 16, true, true);
    auto* rowPointer = registry.CreatePointer(row, true);
    auto* callback = registry.CreatePointer(Signature(kCallCdecl, t.intType, {t.intType}), true);
    auto* unprototyped = registry.CreatePointer(Signature(kCallCdecl, t.voidType, {nullptr}), true);
    auto* callbackTable = registry.CreatePointer(callback, true);
    // elementModifiers qualifies the element type, so the row prints as "const int".
    auto* constRow = registry.CreateArray(4, t.intType, t.intType, 16, true, true);
    constRow->elementModifiers = kModConst;
    auto* pt = registry.CreateUDT("Ns::Pt", 8, kUdtStruct, 0, true);
    // The mode is shifted into bit 5 of the pointer flags: 2 gives a data-member pointer and 3 a
    // member-function pointer, and memberClass supplies the "Ns::Pt::" part.
    auto memberPointer = [&](vSymType* pointee, uint32_t mode) {
        auto* pointer = registry.CreatePointer(pointee, true, mode << 5);
        pointer->memberClass = pt;
        return pointer;
    };
    auto* dataMember = memberPointer(t.intType, 2);
    auto* method = memberPointer(Signature(kCallThiscall, t.intType, {t.intType}), 3);
    auto* callbackMember = memberPointer(callback, 2);
    // The qualifiers field applies to the declared name itself ("* const text"). An empty inner
    // gives an abstract declarator, and an inner that is itself a function declarator gets wrapped
    // by the returned type.
    const struct {
        const vSymType* type;
        const char* inner;
        uint16_t qualifiers;
        const char* expected;
    } cases[] = {
        {constChar, "text", 0, "const char* text"},
        {constChar, "text", kModConst, "const char* const text"},
        {constPointerToPointer, "names", 0, "char* const* names"},
        {t.intType, "count", kModVolatile, "volatile int count"},
        {t.intType, "", kModConst | kModVolatile, "const volatile int"},
        {rowPointer, "grid", 0, "int (*grid)[4]"},
        {registry.CreatePointer(constRow, true), "grid", 0, "const int (*grid)[4]"},
        {callback, "f", 0, "int (__cdecl *f)(int)"},
        {callback, "f", kModConst, "int (__cdecl * const f)(int)"},
        {callback, "", 0, "int (__cdecl *)(int)"},
        {unprototyped, "f", 0, "void (__cdecl *f)()"},
        {callbackTable, "GetTable()", 0, "int (__cdecl **GetTable())(int)"},
        {callback, "GetCb(int arg0)", 0, "int (__cdecl *GetCb(int arg0))(int)"},
        {rowPointer, "GetRow(int arg0)", 0, "int (*GetRow(int arg0))[4]"},
        {dataMember, "arg1", 0, "int Ns::Pt::* arg1"},
        {dataMember, "m", kModConst, "int Ns::Pt::* const m"},
        {method, "arg", 0, "int (__thiscall Ns::Pt::*arg)(int)"},
        {method, "", 0, "int (__thiscall Ns::Pt::*)(int)"},
        {callbackMember, "f", 0, "int (__cdecl *Ns::Pt::*f)(int)"},
    };
    // CppDeclaration takes the type, the inner declarator and that declarator's qualifiers.
    for (const auto& c : cases) EXPECT_EQ(CppDeclaration(c.type, c.inner, c.qualifiers), c.expected) << c.expected;
    // A pointer to a function whose only argument is nullptr prints "()", whereas MethodPrototype
    // printed such a signature as "(...)".
    EXPECT_EQ(unprototyped->GetDeclaration("f", 0), "void (__cdecl *f)()");
    // A member's declaration names the class by its short name, as it names
    // the pointee; a pointer to a member function takes the function form.
    EXPECT_EQ(dataMember->GetDeclaration("m", 2), "int Pt::*\tm");
    // A pointer to a member function keeps the qualified class name even here.
    EXPECT_EQ(method->GetDeclaration("arg", 0), "int (__thiscall Ns::Pt::*arg)(int)");
}

// The cases fit a column c that pads with tabs to character 4*(c+1): "int" at column 1 goes 3 to 4
// to 8, two tabs. "unsigned int" at column 2 already fills 12 characters and gets no gap at all.
TEST(AlignmentTest, TabStopsOfFourCharacters) {
    struct Case {
        const char* type;
        int column;
        const char* expected;
    };
    const Case cases[] = {
        {"int", 0, "int x"},
        {"int", 1, "int\t\tx"},
        {"char*", 1, "char*\tx"},
        {"unsigned int", 3, "unsigned int\tx"},
        {"unsigned int", 2, "unsigned intx"},  // past the column: joined directly
        {"", 1, "\t\tx"},
    };
    // The type name labels each failing case.
    for (const Case& c : cases) EXPECT_EQ(AlignDeclaration(c.type, c.column, "x"), c.expected) << c.type;
    // The cases fit a rounding up of length over four: 5 and 8 both give 2, and an empty name
    // gives 0.
    EXPECT_EQ(ColumnForLength(0), 0);
    EXPECT_EQ(ColumnForLength(5), 2);
    EXPECT_EQ(ColumnForLength(8), 2);
}

// Template arguments lose class, struct, union and enum keywords and gain ", " separators.
// Unclosed brackets are closed, ">>" is split into "> >" and the blank before * and & is dropped.
// Operator names keep their brackets, and in the last case only the template arguments are
// rewritten, so "class B<C> const &" inside the parameter list keeps its keyword and spacing.
TEST(NormaliseTypeNameTest, CanonicalTemplateNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"CString", "CString"},
        {"std::vector<class A,class std::allocator<class A> >", "std::vector<A, std::allocator<A> >"},
        {"X<int", "X<int>"},
        {"A<B<int", "A<B<int> >"},
        {"X<char *>", "X<char*>"},
        {"X<struct S &,enum E>", "X<S&, E>"},
        {"X<unsigned long,1>", "X<unsigned long, 1>"},
        {"A<B<C<int>>>", "A<B<C<int> > >"},
        {"Outer<union U>::Inner<class V>", "Outer<U>::Inner<V>"},
        {"Outer<int>::Plain", "Outer<int>::Plain"},
        {"X<int>>", "X<int> >"},
        // Operator symbols are not template brackets.
        {"A::operator<", "A::operator<"},
        {"A::operator<<", "A::operator<<"},
        {"A::operator<<=", "A::operator<<="},
        {"A::operator->", "A::operator->"},
        {"A::operator>>", "A::operator>>"},
        {"std::basic_ostream<char,struct std::char_traits<char> >::operator<<",
         "std::basic_ostream<char, std::char_traits<char> >::operator<<"},
        {"bool __thiscall B<class C>::operator<(class B<class C> const &)const ",
         "bool __thiscall B<C>::operator<(class B<C> const &)const "},
    };
    // The input name labels each failing case.
    for (auto [name, expected] : cases) EXPECT_EQ(NormaliseTypeName(name), expected) << name;
}

}  // namespace
