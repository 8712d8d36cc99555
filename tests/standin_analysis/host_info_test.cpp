#include "host/qtext.h"
#include "standin/host_info.h"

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
    // An image with an extension keeps its own path; one without gets ".idb" even when a directory
    // name holds a dot; an output folder becomes that path plus ".idb", with a trailing slash
    // dropped.
    for (const Case& c : cases) EXPECT_EQ(host::DatabasePathFor(c.image, c.out), c.database) << c.image;
}

TEST(HostInfo, RootFileNameAndRootNodeComeFromTheImage) {
    host::SetDatabase("/work/sample/prog.exe", "");
    EXPECT_STREQ(host::database_idb(), "/work/sample/prog.exe");
    char buffer[260];
    // Returns 8, the length of "prog.exe"; the 5-byte buffer below is cut to "prog".
    EXPECT_EQ(host::get_root_filename(buffer, sizeof buffer), 8u);
    EXPECT_STREQ(buffer, "prog.exe");
    char small[5];
    host::get_root_filename(small, sizeof small);
    EXPECT_STREQ(small, "prog");
    char path[2048];
    EXPECT_GT(host::netnode_valstr(host::RootNode, path, sizeof path), 0);
    EXPECT_STREQ(path, "/work/sample/prog.exe");
}

TEST(HostInfo, PluginListHoldsTheDecompilerUnderItsWantedName) {
    host::LoadPlugin("Quarnix.plw", "Quarnix v2.02 beta");
    host::plugin_info_t* plugin = host::get_plugins();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name, "Quarnix v2.02 beta");
    EXPECT_EQ(plugin->path, "Quarnix.plw");
    EXPECT_TRUE(plugin->loaded);
    EXPECT_EQ(plugin->next, nullptr);
}

TEST(QText, BoundedFormattingCopyAndAppend) {
    char buffer[8];
    // The return is the count actually written, 7, not the 10 the full text would need.
    EXPECT_EQ(host::qsnprintf(buffer, sizeof buffer, "0x%08X", 0x401000u), 7);
    EXPECT_STREQ(buffer, "0x00401");
    host::qstrncpy(buffer, "abc", sizeof buffer);
    // The append stops at seven characters so the terminator still fits; a full buffer takes
    // nothing more.
    host::qstrncat(buffer, "defghij", sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    host::qstrncat(buffer, "x", sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
}

}  // namespace
