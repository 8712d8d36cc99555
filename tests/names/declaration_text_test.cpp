// Reading declaration texts: names, classes and the declarator levels of type texts.
#include <gtest/gtest.h>

#include "names/DeclarationText.h"
#include "names/TypeText.h"
#include "tests/names/NamesTestSupport.h"

namespace {

using namestest::NamesTest;

// One expectation per declaration: kind is 1 for functions and 0 for data, name is the full
// qualified name, and className is the qualifier taken as a class or "" when there is none.
struct SplitCase {
    const char* declaration;
    int kind;
    const char* name;
    const char* className;
};

class SplitDeclarationTest : public NamesTest {};

TEST_F(SplitDeclarationTest, NamesAndClassesOfUndecoratedDeclarations) {
    // Returned function and array pointers put the name inside parentheses, and the name found is
    // the one there. Backquoted special names keep their quotes and suffixes, such as
    // `adjustor{16}', whole.
    const SplitCase cases[] = {
        {"int __cdecl AddCdecl(int,int)", 1, "AddCdecl", ""},
        {"public: __thiscall Accumulator::Accumulator(int)", 1, "Accumulator::Accumulator", "Accumulator"},
        {"public: int __thiscall Accumulator::Total(void)const ", 1, "Accumulator::Total", "Accumulator"},
        {"public: bool __thiscall Vec::operator==(class Vec const &)const ", 1, "Vec::operator==", "Vec"},
        {"void * __cdecl operator new(unsigned int)", 1, "operator new", ""},
        {"public: int __thiscall Functor::operator()(int)", 1, "Functor::operator()", "Functor"},
        {"public: __thiscall X::operator int(void)", 1, "X::operator int", "X"},
        {"void __cdecl Swap<int>(int &,int &)", 1, "Swap<int>", ""},
        {"public: int __thiscall Box<char *>::get(void)const ", 1, "Box<char *>::get", "Box<char *>"},
        {"public: virtual void * __thiscall Shape::`scalar deleting destructor'(unsigned int)", 1,
         "Shape::`scalar deleting destructor'", "Shape"},
        {"[thunk]: public: virtual void * __thiscall Badge::`vector deleting destructor'`adjustor{16}'(unsigned int)",
         1, "Badge::`vector deleting destructor'`adjustor{16}'", "Badge"},
        {"class Shape * __cdecl MakeShape(int,int)", 1, "MakeShape", ""},
        {"void (__cdecl * __cdecl set_terminate(void (__cdecl *)(void)))(void)", 1, "set_terminate", ""},
        {"int (* __cdecl GetRow(int))[4]", 1, "GetRow", ""},
        {"void __cdecl std::_Xlength_error(char const *)", 1, "std::_Xlength_error", ""},  // a namespace
        {"public: static int __cdecl A::Count(int)", 1, "A::Count", "A"},
        {"public: bool __thiscall A::operator<(class A const &)const ", 1, "A::operator<", "A"},
        {"A::A(void)", 1, "A::A", "A"},  // a constructor needs no other sign of its class
        {"void __cdecl `dynamic initializer for 'x''(void)", 1, "`dynamic initializer for 'x''", ""},
        {"_printf", 1, "_printf", ""},
        {"int gCounter", 0, "gCounter", ""},
        {"int *gSquares", 0, "gSquares", ""},
        {"int * gSquares", 0, "gSquares", ""},
        {"char gGreeting[16]", 0, "gGreeting", ""},
        {"int (*gM)[4]", 0, "gM", ""},
        {"int (__cdecl**gHandlers)(int)", 0, "gHandlers", ""},
        {"protected: static int Shape::nextId_", 0, "Shape::nextId_", "Shape"},
        {"const Shape::`vftable'", 0, "Shape::`vftable'", "Shape"},
        {"const Badge::`vftable'{for `Printable'}", 0, "Badge::`vftable'{for `Printable'}", "Badge"},
        {"class Shape `RTTI Type Descriptor'", 0, "`RTTI Type Descriptor'", ""},
        {"int `void __cdecl f(void)'::`2'::x", 0, "`void __cdecl f(void)'::`2'::x", "`void __cdecl f(void)'::`2'"},
        {"public: static int `anonymous namespace'::Foo::count", 0, "`anonymous namespace'::Foo::count",
         "`anonymous namespace'::Foo"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.declaration);
        auto record = Split(c.declaration, c.kind);
        EXPECT_EQ(record->name, c.name);
        EXPECT_EQ(record->className, c.className);
        // isMember is 1 exactly when a class was found; "std::_Xlength_error" keeps its qualifier
        // in the name but gets no class.
        EXPECT_EQ(record->isMember, *c.className ? 1 : 0);
    }
}

TEST_F(SplitDeclarationTest, FunctionWithoutArgumentListHasNoPrototype) {
    // Without parentheses, a function name carries no prototype.
    EXPECT_EQ(Split("ExitProcess", 1)->hasPrototype, 0);
    EXPECT_EQ(Split("int __cdecl f(int)", 1)->hasPrototype, 1);
}

TEST_F(SplitDeclarationTest, TableEmittedForABaseIsMarked) {
    // Only a `vftable' with a "{for ...}" suffix is marked; the complete object locator with the
    // same suffix is not.
    EXPECT_EQ(Split("const Badge::`vftable'{for `Printable'}", 0)->vftableForBase, 1);
    EXPECT_EQ(Split("const Shape::`vftable'", 0)->vftableForBase, 0);
    EXPECT_EQ(Split("const Badge::`RTTI Complete Object Locator'{for `Printable'}", 0)->vftableForBase, 0);
}

TEST_F(SplitDeclarationTest, PrintedAnsiNamesLoseTheirSuffix) {
    // Built by hand instead of with Split, so that fullDeclaration is set before SplitDeclaration
    // runs.
    auto record = std::make_unique<CppName>();
    record->kind = 1;
    record->hasPrototype = 1;
    record->fullDeclaration = 1;
    record->declaration = "int __stdcall MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type)";
    record->SplitDeclaration();
    // The printed name "MessageBoxA" comes back without its trailing 'A'.
    EXPECT_EQ(record->name, "MessageBox");
}

TEST(DeclarationTextTest, ScansStopAtTheEdgesOfTheText) {
    // NameBefore clamps its end position: -1 gives an empty name and 99 the whole text. An
    // unmatched quote or '>' is read as an ordinary character.
    EXPECT_EQ(names::NameBefore("abc", -1), "");
    EXPECT_EQ(names::NameBefore("abc", 99), "abc");
    EXPECT_EQ(names::NameBefore("", 0), "");
    EXPECT_EQ(names::NameBefore("'x", 2), "'x");      // an apostrophe without backquote
    EXPECT_EQ(names::NameBefore("x>y", 3), "x>y");    // a '>' without '<'
    // LastSeparator returns the index of the last separator, here the second ':' at 3. It skips
    // separators inside template brackets and returns 0 when it finds none, even for an empty
    // text.
    EXPECT_EQ(names::LastSeparator("a::b", 4, ':'), 3);
    EXPECT_EQ(names::LastSeparator("a<b::c>", 7, ':'), 0);
    EXPECT_EQ(names::LastSeparator("", 5, ':'), 0);
    // MatchingOpen gives -1 both for a start past the end and for a ')' with no '(' before it.
    EXPECT_EQ(names::MatchingOpen("(a)", 7), -1);
    EXPECT_EQ(names::MatchingOpen("a)", 1), -1);
}

TEST(DeclarationTextTest, ArgumentsAreCutOutsideBracketsAndTemplates) {
    using V = std::vector<std::string>;
    // Commas split only at the top level: those inside parentheses and angle brackets stay in
    // their argument, and a trailing comma yields an empty last argument.
    EXPECT_EQ(names::SplitArguments("int,char *"), (V{"int", "char *"}));
    EXPECT_EQ(names::SplitArguments("int (__cdecl*)(int,int), X<a, b>, ..."),
              (V{"int (__cdecl*)(int,int)", "X<a, b>", "..."}));
    EXPECT_EQ(names::SplitArguments("a,"), (V{"a", ""}));
}

// level is the outermost declarator level, isConst tells whether that level is const, count is the
// array bound, and rest is the text left once the level is removed.
struct ClassifyCase {
    const char* text;
    int level;
    int isConst;
    int count;
    const char* rest;
};

TEST(ClassifyTypeTextTest, LevelsOfTypeTexts) {
    // "char const *" is a pointer to const, so isConst is 1. In "char * const" the const is on the
    // pointer itself and is dropped with isConst 0. For "char [2][3]" the last bound, 3, is the
    // outer level and "char [2]" is left.
    const ClassifyCase cases[] = {
        {"", names::kLevelVoid, 0, 0, "void"},
        {"void", names::kLevelVoid, 0, 0, "void"},
        {"char const *", names::kLevelPointer, 1, 0, "char"},
        {"char * const", names::kLevelPointer, 0, 0, "char"},
        {"class Shape *const *", names::kLevelPointer, 1, 0, "class Shape *"},
        {"unsigned", names::kLevelName, 0, 0, "unsigned long"},
        {"__int8", names::kLevelName, 0, 0, "char"},
        {"unsigned __int16", names::kLevelName, 0, 0, "unsigned short"},
        {"__int32", names::kLevelName, 0, 0, "long"},
        {"__int64", names::kLevelName, 0, 0, "long long"},
        {"int [10]", names::kLevelArray, 0, 10, "int"},
        {"int []", names::kLevelArray, 0, 0, "int"},
        {"char [2][3]", names::kLevelArray, 0, 3, "char [2]"},
        {"struct Point &", names::kLevelReference, 0, 0, "struct Point"},
        {"class Vec const &", names::kLevelReference, 1, 0, "class Vec"},
        {"int (__cdecl*)(int)", names::kLevelFunction, 0, 0, "int (__cdecl*)(int)"},
        {"LPCSTR", names::kLevelName, 0, 0, "LPCSTR"},
        {"struct Point", names::kLevelStruct, 0, 0, "Point"},
        {"class std::basic_string<char, std::char_traits<char> >", names::kLevelClass, 0, 0,
         "std::basic_string<char, std::char_traits<char> >"},
        {"union Value", names::kLevelUnion, 0, 0, "Value"},
        {"enum Color", names::kLevelEnum, 0, 0, "Color"},
        {"classic", names::kLevelName, 0, 0, "classic"},
        {"`string'", names::kLevelString, 0, 0, "`string'"},
        {"Shape::`vftable'", names::kLevelVftable, 0, 0, "`vftable'"},
        {"`RTTI Type Descriptor'", names::kLevelRttiDescriptor, 0, 0, "`RTTI Type Descriptor'"},
        {"Shape::`RTTI Complete Object Locator'", names::kLevelQuoted, 0, 0, "`RTTI Complete Object Locator'"},
        {"const", names::kLevelName, 0, 0, ""},
        {"]", names::kLevelArray, 0, 0, ""},
    };
    // An empty text reads as void. "unsigned" alone becomes "unsigned long", the __intN spellings
    // become plain names, and "classic" is not taken for the keyword "class".
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // ClassifyTypeText rewrites text in place to the part that is left.
        names::DeclaratorLevel level = names::ClassifyTypeText(text, false);
        EXPECT_EQ(level.level, c.level);
        EXPECT_EQ(level.isConst, c.isConst);
        EXPECT_EQ(level.count, c.count);
        EXPECT_EQ(text, c.rest);
    }
}

TEST(ClassifyTypeTextTest, TableForABaseIsTheVirtualTableType) {
    std::string text = "Badge::`vftable'{for `Printable'}";
    // With true, the class qualifier and the "{for ...}" suffix are both stripped, and the text
    // still reads as the virtual table type.
    EXPECT_EQ(names::ClassifyTypeText(text, true).level, names::kLevelVftable);
    EXPECT_EQ(text, "`vftable'");
}

}  // namespace
