/*
 * Checks FileBaseFromName, which turns a function name into a file name stem, and ReserveFileBase,
 * which keeps stems unique until ClearUsedFileBases is called. The cases fix how scope separators,
 * brackets, spaces and other characters are mapped, that no stem holds a slash or backslash or
 * starts with a dot, how long names fall back to their unqualified part and are cut to 200
 * characters, and which suffixes repeated stems get.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/FileBase.h"

namespace {

TEST(FileBase, ReadableRules) {
    struct Case { std::string name, base; };
    const Case cases[] = {
        {"main", "main"},
        {"Rect::area", "Rect__area"},
        {"std::vector<int>::push_back", "std__vector_int___push_back"},
        {"operator new", "operatornew"},
        {"Shape::operator*", "Shape__operator"},
        {"Badge::`scalar deleting destructor'", "Badge___scalardeletingdestructor_"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileBaseFromName(c.name), c.base) << c.name;
}

TEST(FileBase, HostileNamesStayInsideTheFolder) {
    struct Case { std::string name, base; };
    const Case cases[] = {
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..\\..\\win.ini", "_.._win.ini"},
        {"C:evil", "C_evil"},
        {"/abs", "_abs"},
        {"...", "_"},
        {"", "_"},
        {std::string("a\0b", 3), "a_b"},
    };
    for (const Case& c : cases) {
        std::string base = FileBaseFromName(c.name);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(base.find('/'), std::string::npos);
        EXPECT_EQ(base.find('\\'), std::string::npos);
        // front() is safe here because every expected stem, even for an empty name, has at least
        // one character.
        EXPECT_NE(base.front(), '.');
    }
}

TEST(FileBase, LongNamesUseTheirUnqualifiedPartAndAreBounded) {
    std::string outer(280, 'N');
    EXPECT_EQ(FileBaseFromName(outer + "::Method"), "Method");
    // The scope inside template brackets is not a separator.
    EXPECT_EQ(FileBaseFromName(outer + "::f<A::B>"), "f_A__B_");
    // A name without a scope separator is simply cut to 200 characters.
    EXPECT_EQ(FileBaseFromName(std::string(300, 'x')).size(), 200u);
    EXPECT_EQ(FileBaseFromName(std::string(240, 'y') + "::z").size(), 200u);  // 243 chars: kept whole, then cut
}

TEST(FileBase, UniqueWithinALoad) {
    ClearUsedFileBases();
    // "A::f" and "A:: f" differ only in characters the rules remove.
    EXPECT_EQ(ReserveFileBase(FileBaseFromName("A::f")), "A__f");
    // A stem already reserved gets "_0", then "_1"; reserving "A__f_0", which is itself taken,
    // appends "_0" to it.
    EXPECT_EQ(ReserveFileBase(FileBaseFromName("A:: f")), "A__f_0");
    EXPECT_EQ(ReserveFileBase("A__f"), "A__f_1");
    EXPECT_EQ(ReserveFileBase("A__f_0"), "A__f_0_0");
    ClearUsedFileBases();
    // After clearing, the first stem is free again and comes back unchanged.
    EXPECT_EQ(ReserveFileBase("A__f"), "A__f");
}

}  // namespace
