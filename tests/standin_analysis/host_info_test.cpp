#include "standin/host_info.h"
#include "standin/qtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostInfo, DatabasePathStandsBesideTheImageOrForTheOutputFolder) {
    struct Case {
        const char* image;
        const char* out;
        const char* database;
    } cases[] = {
        {"/work/prog.exe", "", "/work/prog.exe"},
        {"/work.d/prog", "", "/work.d/prog.idb"},
        {"prog.dll", "", "prog.dll"},
        {"/work/prog.exe", "/tmp/result", "/tmp/result.idb"},
        {"/work/prog.exe", "/tmp/v1.0/", "/tmp/v1.0.idb"},
    };
    for (const Case& c : cases) EXPECT_EQ(standin::DatabasePathFor(c.image, c.out), c.database) << c.image;
}

TEST(HostInfo, RootFileNameAndRootNodeComeFromTheImage) {
    standin::SetDatabase("/work/sample/prog.exe", "");
    EXPECT_STREQ(standin::database_idb(), "/work/sample/prog.exe");
    char buffer[260];
    EXPECT_EQ(standin::get_root_filename(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "prog.exe");
    char small[5];
    standin::get_root_filename(small, sizeof small);
    EXPECT_STREQ(small, "prog");
    char path[2048];
    EXPECT_GT(standin::netnode_valstr(standin::RootNode, path, sizeof path), 0);
    EXPECT_STREQ(path, "/work/sample/prog.exe");
}

TEST(HostInfo, PluginListHoldsTheDecompilerUnderItsWantedName) {
    standin::plugin_info_t* plugin = standin::get_plugins();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name, "Quarnix v2.02 beta");
    EXPECT_EQ(plugin->path, "Quarnix.plw");
    EXPECT_TRUE(plugin->loaded);
    EXPECT_EQ(plugin->next, nullptr);
}

TEST(QText, BoundedFormattingCopyAndAppend) {
    char buffer[8];
    EXPECT_EQ(standin::qsnprintf(buffer, sizeof buffer, "0x%08X", 0x401000u), 7);
    EXPECT_STREQ(buffer, "0x00401");
    standin::qstrncpy(buffer, "abc", sizeof buffer);
    standin::qstrncat(buffer, "defghij", sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    standin::qstrncat(buffer, "x", sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
}

}  // namespace
