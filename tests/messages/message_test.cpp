/*
 * Checks how zMessage::Message routes a line by level to the output window, the function log file
 * and the driver hook, and how BoxText splits text for the warning box. The host sinks and the
 * hook are captureless lambdas that append to file-scope strings. Reset empties those strings and
 * swaps in a fresh temporary file, so each case is compared against only its own output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "messages/zMessage.h"
#include "standin/ui.h"

namespace {

// Namespace scope is needed because the sink and hook lambdas capture nothing, so they can reach
// only static state.
std::string output, box, hooked;

struct MessageLogTest : ::testing::Test {
    zMessage log;
    std::FILE* functionLog = nullptr;

    // The old file is closed before a new one is opened, so log.functionLog must be repointed each
    // time or it would hold a closed FILE*.
    void Reset() {
        output.clear();
        box.clear();
        hooked.clear();
        if (functionLog) std::fclose(functionLog);
        functionLog = std::tmpfile();
        log.functionLog = functionLog;
    }
    void SetUp() override {
        Reset();
        host::SetOutputSink([](const char* t) { output += t; });
        host::SetWarningSink([](const char* t) { box += t; });
        log.hook = [](const char* line) { hooked += line; };
        log.verbosity = 0;
    }
    void TearDown() override {
        std::fclose(functionLog);
        host::SetOutputSink(nullptr);
        host::SetWarningSink(nullptr);
    }
    // The flush makes buffered writes visible and the rewind reads from the start; the file stays
    // open for the next case.
    std::string FunctionLogText() {
        std::fflush(functionLog);
        std::rewind(functionLog);
        std::string text;
        for (int c; (c = std::fgetc(functionLog)) != EOF;) text += static_cast<char>(c);
        return text;
    }
};

TEST_F(MessageLogTest, RoutesEachLevel) {
    struct Case {
        int level;
        const char* text;
        int toHook;
        const char* window;   // what the output window receives
        const char* logLine;  // what the function log receives
        const char* hook;     // what the driver hook receives
    };
    // Level 0 text is kept only when its second character is ':' and gets a leading space. In the
    // window, '%' becomes '_' and a tab becomes four spaces, while the log and the hook get the
    // raw text. The hook gets level 1 only when toHook is 1, and levels 2 and 3 regardless.
    const Case cases[] = {
        {0, "xy: plain", 0, "", "", ""},  // second character is not ':'
        {0, "a:b", 0, " a:b\n", " a:b\n", ""},
        {0, "a", 0, "", "", ""},
        {1, "Note", 0, "Info:  Note\n", "Info:  Note\n", ""},
        {1, "Routed", 1, "Info:  Routed\n", "Info:  Routed\n", "Info:  Routed\n"},
        {2, "W: 100%d\tx", 0, "Warn:  W: 100_d    x\n", "Warn:  W: 100%d\tx\n", "Warn:  W: 100%d\tx\n"},
        {3, "Stack: Out of stack! (", 0, "Error: Stack: Out of stack! (\n", "Error: Stack: Out of stack! (\n",
         "Error: Stack: Out of stack! (\n"},
    };
    for (const Case& c : cases) {
        Reset();
        // A null file and line -1 mean no source position is appended.
        log.Message(c.level, c.text, c.toHook, nullptr, -1);
        EXPECT_EQ(output, c.window) << c.text;
        EXPECT_EQ(FunctionLogText(), c.logLine) << c.text;
        EXPECT_EQ(hooked, c.hook) << c.text;
        EXPECT_EQ(box, "") << c.text;
    }
}

TEST_F(MessageLogTest, SourcePositionUsesTheFileNameOnly) {
    log.Message(2, "X: y", 0, "C:\\src\\dir\\file.cpp", 42);
    EXPECT_EQ(output, "Warn:  X: y .... <file.cpp,#42>\n");
}

TEST_F(MessageLogTest, MissingHookAndFileAreSkipped) {
    log.hook = nullptr;
    log.functionLog = nullptr;
    // With no hook and no log file, the window line is still written.
    log.Message(3, "E: e");
    EXPECT_EQ(output, "Error: E: e\n");
}

TEST(MessageBox, Text) {
    struct Case { const char* text; const char* box; };
    // The text is split after the first ')' and one following space is dropped. "(3) at 0x1"
    // becomes "(3)" and "at 0x1", each part ending in "\n\n". Text without ')' yields a single
    // part.
    const Case cases[] = {
        {"plain text", "plain text\n\n"},
        {"Stack: Out of stack! (3) at 0x1", "Stack: Out of stack! (3)\n\nat 0x1\n\n"},
        {"a (b)c) d", "a (b)\n\nc) d\n\n"},
        {"(x)", "(x)\n\n\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(zMessage::BoxText(c.text), c.box) << c.text;
}

TEST_F(MessageLogTest, BoxLevelAndFatal) {
    // Level 2 is below boxLevel 3, so it opens no box; level 3 does.
    log.boxLevel = 3;
    log.Message(2, "W: below");
    EXPECT_EQ(box, "");
    log.Message(3, "E: at (level) three");
    EXPECT_EQ(box, "E: at (level)\n\nthree\n\n");

    box.clear();
    log.boxLevel = 4;
    // With no fatalHandler set, level 4 still fills the box and sends a "Fatal: " line to the
    // hook, then throws.
    EXPECT_THROW(log.Message(4, "F: fatal"), FatalError);
    EXPECT_EQ(box, "F: fatal\n\n");
    EXPECT_EQ(hooked.substr(hooked.size() - 16), "Fatal: F: fatal\n");

    // It is static so the captureless lambda can set it; once a handler is set, level 4 calls it
    // and must not throw.
    static bool called = false;
    log.fatalHandler = [] { called = true; };
    log.Message(4, "F: again");
    EXPECT_TRUE(called);
}

TEST(MessageLog, DestructorWritesTheSeparatorWhileVerbose) {
    output.clear();
    host::SetOutputSink([](const char* t) { output += t; });
    { zMessage quiet; quiet.verbosity = 0; }
    EXPECT_EQ(output, "");
    { zMessage verbose; }
    EXPECT_EQ(output, "---------------\n");
    host::SetOutputSink(nullptr);
}

}  // namespace
