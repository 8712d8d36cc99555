#include "standin/ui.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Sums the integers the callbacks point at, so the total shows which items were pressed.
int pressed = 0;
bool Press(void* userData) {
    pressed += *static_cast<int*>(userData);
    return true;
}

TEST(Console, MenuIsATableOfCommands) {
    int one = 1, ten = 10;
    // Unknown anchors append; a known one (any case) inserts right after it.
    ASSERT_TRUE(host::ui_add_menu_item("View/Open/Hex", "Decompile", "F2", 1, Press, &one));
    ASSERT_TRUE(host::ui_add_menu_item("View/Open/Hex", "Other", "", 1, Press, &one));
    ASSERT_TRUE(host::ui_add_menu_item("View/Open/DEcompile", "Decompile all", "Ctrl+F2", 1, Press, &ten));
    ASSERT_EQ(host::MenuItemCount(), 3);
    EXPECT_EQ(host::GetMenuItem(0).path, "View/Open/Decompile");
    EXPECT_EQ(host::GetMenuItem(1).path, "View/Open/Decompile all");
    EXPECT_EQ(host::GetMenuItem(1).hotkey, "Ctrl+F2");
    EXPECT_EQ(host::GetMenuItem(2).path, "View/Open/Other");

    pressed = 0;
    // An item can be pressed by its name in any case or by its full path.
    EXPECT_TRUE(host::PressMenuItem("decompile all"));
    EXPECT_TRUE(host::PressMenuItem("View/Open/Decompile"));
    EXPECT_EQ(pressed, 11);
    EXPECT_FALSE(host::PressMenuItem("Nothing"));

    EXPECT_TRUE(host::ui_del_menu_item("View/Open/Decompile"));
    EXPECT_FALSE(host::ui_del_menu_item("View/Open/Decompile"));
    EXPECT_TRUE(host::ui_del_menu_item("View/Open/Decompile all"));
    EXPECT_TRUE(host::ui_del_menu_item("View/Open/Other"));
    EXPECT_EQ(host::MenuItemCount(), 0);
}

TEST(Console, WaitBoxKeepsItsTextWithoutTheCancelMarker) {
    // The leading "HIDECANCEL" line is dropped from the kept text.
    host::ui_show_wait_box("HIDECANCEL\nLoading debug info...");
    EXPECT_STREQ(host::WaitBoxText(), "Loading debug info...");
    host::ui_show_wait_box("Decompiling %d", 3);
    EXPECT_STREQ(host::WaitBoxText(), "Decompiling 3");
    host::ui_hide_wait_box();
    EXPECT_STREQ(host::WaitBoxText(), "");
}

TEST(Console, CtrlCRequestsCancelAndASecondOneEndsTheProgram) {
    host::ClearCancelRequest();
    host::InstallCancelHandler();
    EXPECT_FALSE(host::ui_cancel_requested());
    std::raise(SIGINT);
    EXPECT_TRUE(host::ui_cancel_requested());
    // The death test runs the second SIGINT in a child process, where the pending request makes
    // the handler end the process by that signal.
    EXPECT_EXIT(std::raise(SIGINT), testing::KilledBySignal(SIGINT), "");
    // The request set above is still pending in this process and must be cleared.
    host::ClearCancelRequest();
    EXPECT_FALSE(host::ui_cancel_requested());
}

TEST(Console, ScreenAddressAndMainWindow) {
    // 0xFFFFFFFF means no screen address has been set.
    EXPECT_EQ(host::ui_screen_ea(), 0xFFFFFFFFu);
    host::SetScreenAddress(0x401000);
    EXPECT_EQ(host::ui_screen_ea(), 0x401000u);
    host::SetScreenAddress(0xFFFFFFFF);
    EXPECT_NE(host::ui_main_window(), 0u);
    host::SetUserInterfacePresent(false);
    EXPECT_EQ(host::ui_main_window(), 0u);
    host::SetUserInterfacePresent(true);
}

}  // namespace
