/*
 * Checks the demangler against declarations written the way the system undecorator writes them.
 * UndecorateName answers a declaration or nothing, DemangleOrKeep gives the same declaration or
 * the name unchanged, and UnDecorateSymbolName copies the result into a caller's buffer and
 * returns its length.
 */
#include "standin/demangler.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* decorated;
    const char* declaration;
};

// Expected texts are in the system undecorator's form.
TEST(Demangler, GivesTheUndecoratorsDeclaration) {
    // The cases cover access and qualifiers, variadic and function-pointer parameters, static
    // data, vftables, deleting destructors, string literals shown only as `string', RTTI
    // descriptors, templates, operators, dynamic initializers, local statics, adjustor thunks and
    // the import prefix.
    const Case cases[] = {
        {"?area@Rect@@UBEHXZ", "public: virtual int __thiscall Rect::area(void)const "},
        {"?f@C@@QDEXXZ", "public: void __thiscall C::f(void)const volatile "},
        {"?f@C@@SAXXZ", "public: static void __cdecl C::f(void)"},
        {"?f@C@@IAEXXZ", "protected: void __thiscall C::f(void)"},
        {"?f@@YAXPBDH@Z", "void __cdecl f(char const *,int)"},
        {"?f@@YAXHZZ", "void __cdecl f(int,...)"},
        {"?f@@YAXP6AHXZ@Z", "void __cdecl f(int (__cdecl*)(void))"},
        {"?s@C@@2HA", "public: static int C::s"},
        {"??_7Rect@@6B@", "const Rect::`vftable'"},
        {"??_7D@@6BB@@@", "const D::`vftable'{for `B'}"},
        {"??_GRect@@UAEPAXI@Z", "public: virtual void * __thiscall Rect::`scalar deleting destructor'(unsigned int)"},
        {"??_ERect@@UAEPAXI@Z", "public: virtual void * __thiscall Rect::`vector deleting destructor'(unsigned int)"},
        {"??_H@YGXPAXIHP6EX0@Z@Z",
         "void __stdcall `vector constructor iterator'(void *,unsigned int,int,void (__thiscall*)(void *))"},
        {"??_C@_0N@BEEODGFF@Hello?5World?6?$AA@", "`string'"},
        {"??_R1A@?0A@EA@Rect@@8", "Rect::`RTTI Base Class Descriptor at (0,-1,0,64)'"},
        {"??0?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@QAE@XZ",
         "public: __thiscall std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"
         "::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >(void)"},
        {"?g@@YA?AV?$vector@V?$vector@H@std@@@std@@XZ", "class std::vector<class std::vector<int> > __cdecl g(void)"},
        {"??5@YAAAVistream@@AAV0@AAH@Z", "class istream & __cdecl operator>>(class istream &,int &)"},
        {"??__Ex@@YAXXZ", "void __cdecl `dynamic initializer for 'x''(void)"},
        {"?_OptionsStorage@?1??__local_stdio_printf_options@@9@4_KA",
         "unsigned __int64 `__local_stdio_printf_options'::`2'::_OptionsStorage"},
        {"??_EBadge@@WBA@AEPAXI@Z",
         "[thunk]:public: virtual void * __thiscall Badge::`vector deleting destructor'`adjustor{16}'(unsigned int)"},
        {"__imp_?f@@YAXXZ", "__declspec(dllimport) void __cdecl f(void)"},
    };
    for (const Case& c : cases) {
        auto declaration = host::UndecorateName(c.decorated);
        ASSERT_TRUE(declaration.has_value()) << c.decorated;
        EXPECT_EQ(*declaration, c.declaration) << c.decorated;
        // Whenever undecoration succeeds, DemangleOrKeep must return exactly the same text.
        EXPECT_EQ(host::DemangleOrKeep(c.decorated), c.declaration);
    }
}

TEST(Demangler, KeepsPlainAndBrokenNames) {
    // Names without the leading "?" as well as cut-short or empty decorated names give no
    // declaration, and DemangleOrKeep hands them back unchanged.
    for (const char* name : {"_main", "__imp__CreateFileA@28", "@__security_check_cookie@4", "?bad@@YA", "?", ""}) {
        EXPECT_FALSE(host::UndecorateName(name).has_value()) << name;
        EXPECT_EQ(host::DemangleOrKeep(name), name);
    }
}

TEST(Demangler, UnDecorateSymbolNameFillsABoundedBuffer) {
    char buffer[2048];
    // The count leaves out the terminator: "void __cdecl f(void)" is 20 characters.
    EXPECT_EQ(host::UnDecorateSymbolName("?f@@YAXXZ", buffer, sizeof buffer, 0), 20u);
    EXPECT_STREQ(buffer, "void __cdecl f(void)");
    EXPECT_EQ(host::UnDecorateSymbolName("?bad@@YA", buffer, sizeof buffer, 0), 0u);
    // A plain name is copied as it stands with a nonzero count, unlike a broken decorated name,
    // which gives 0.
    EXPECT_GT(host::UnDecorateSymbolName("_main", buffer, sizeof buffer, 0), 0u);
    EXPECT_STREQ(buffer, "_main");
    char small[5];
    // A 5-byte buffer holds four characters plus the terminator, so the result is cut to "void"
    // and the count is 4.
    EXPECT_EQ(host::UnDecorateSymbolName("?f@@YAXXZ", small, sizeof small, 0), 4u);
    EXPECT_STREQ(small, "void");
}

}  // namespace
