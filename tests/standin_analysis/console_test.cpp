#include "standin/ui.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

int pressed = 0;
bool Press(void* userData) {
    pressed += *static_cast<int*>(userData);
    return true;
}

TEST(Console, MenuIsATableOfCommands) {
    int one = 1, ten = 10;
    // Unknown anchors append; a known one (any case) inserts right after it.
    ASSERT_TRUE(standin::ui_add_menu_item("View/Open/Hex", "Decompile", "F2", 1, Press, &one));
    ASSERT_TRUE(standin::ui_add_menu_item("View/Open/Hex", "Other", "", 1, Press, &one));
    ASSERT_TRUE(standin::ui_add_menu_item("View/Open/DEcompile", "Decompile all", "Ctrl+F2", 1, Press, &ten));
    ASSERT_EQ(standin::MenuItemCount(), 3);
    EXPECT_EQ(standin::GetMenuItem(0).path, "View/Open/Decompile");
    EXPECT_EQ(standin::GetMenuItem(1).path, "View/Open/Decompile all");
    EXPECT_EQ(standin::GetMenuItem(1).hotkey, "Ctrl+F2");
    EXPECT_EQ(standin::GetMenuItem(2).path, "View/Open/Other");

    pressed = 0;
    EXPECT_TRUE(standin::PressMenuItem("decompile all"));
    EXPECT_TRUE(standin::PressMenuItem("View/Open/Decompile"));
    EXPECT_EQ(pressed, 11);
    EXPECT_FALSE(standin::PressMenuItem("Nothing"));

    EXPECT_TRUE(standin::ui_del_menu_item("View/Open/Decompile"));
    EXPECT_FALSE(standin::ui_del_menu_item("View/Open/Decompile"));
    EXPECT_TRUE(standin::ui_del_menu_item("View/Open/Decompile all"));
    EXPECT_TRUE(standin::ui_del_menu_item("View/Open/Other"));
    EXPECT_EQ(standin::MenuItemCount(), 0);
}

TEST(Console, WaitBoxKeepsItsTextWithoutTheCancelMarker) {
    standin::ui_show_wait_box("HIDECANCEL\nLoading debug info...");
    EXPECT_STREQ(standin::WaitBoxText(), "Loading debug info...");
    standin::ui_show_wait_box("Decompiling %d", 3);
    EXPECT_STREQ(standin::WaitBoxText(), "Decompiling 3");
    standin::ui_hide_wait_box();
    EXPECT_STREQ(standin::WaitBoxText(), "");
}

TEST(Console, CtrlCRequestsCancelAndASecondOneEndsTheProgram) {
    standin::ClearCancelRequest();
    standin::InstallCancelHandler();
    EXPECT_FALSE(standin::ui_cancel_requested());
    std::raise(SIGINT);
    EXPECT_TRUE(standin::ui_cancel_requested());
    EXPECT_EXIT(std::raise(SIGINT), testing::KilledBySignal(SIGINT), "");
    standin::ClearCancelRequest();
    EXPECT_FALSE(standin::ui_cancel_requested());
}

TEST(Console, ScreenAddressAndMainWindow) {
    EXPECT_EQ(standin::ui_screen_ea(), 0xFFFFFFFFu);
    standin::SetScreenAddress(0x401000);
    EXPECT_EQ(standin::ui_screen_ea(), 0x401000u);
    standin::SetScreenAddress(0xFFFFFFFF);
    EXPECT_NE(standin::ui_main_window(), 0u);
    standin::SetUserInterfacePresent(false);
    EXPECT_EQ(standin::ui_main_window(), 0u);
    standin::SetUserInterfacePresent(true);
}

}  // namespace
