// The fixture of the driver's tests: a test program opened as the host's
// database with its output in a fresh temporary folder, the plug-in loaded
// and the driver created.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "debuginfo/vCVInfo.h"
#include "support/FileBase.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/Plugin.h"
#include "plugin/vBrenvik.h"
#include "standin/analysis.h"
#include "standin/names.h"
#include "standin/ui.h"
#include "tests/common/FileBytes.h"

namespace fs = std::filesystem;

using test_files::ReadFile;

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

inline std::string output;

// Forgets the driver, the debug information and the database.
inline void CloseDriverAndDatabase() {
    ClearFunctionCache();
    ClearUsedFileBases();
    ClearCppNameCaches();
    delete gDriver;
    gDriver = nullptr;
    delete gCVInfo;
    gMessage.hook = nullptr;
    host::CloseAnalysis();
    host::SetOutputSink(nullptr);
}

// Opens a test program as the host's database with its output in a fresh
// temporary folder, loads the plug-in and creates the driver.
struct DriverTest : ::testing::Test {
    fs::path folder;
    fs::path root;

    void Open(const std::string& program) {
        folder = fs::path(::testing::TempDir()) / ("spine_" + program + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        root = folder / "out";
        // The loader writes a dump beside the image: work on a copy.
        for (const char* extension : {".exe", ".pdb"}) {
            fs::copy_file(std::string(QUARNIX_TEST_DATA) + "/programs/" + program + extension,
                          folder / (program + extension));
        }
        host::AnalysisOptions options;
        options.imagePath = (folder / (program + ".exe")).string();
        options.outputFolder = root.string();
        host::AnalysisReport report;
        std::string error;
        ASSERT_TRUE(host::AnalyseImage(options, &report, &error)) << error;
        host::SetUserInterfacePresent(true);
        ASSERT_EQ(PLUGIN.init(), PLUGIN_KEEP);
        gSingleFunctionMode = 1;
        CreateDriver();
        gDriver->LoadDebugInfo();
        ASSERT_TRUE(DebugInfoLoaded());
    }
    void SetUp() override {
        output.clear();
        host::SetOutputSink([](const char* t) { output += t; });
    }
    void TearDown() override {
        PLUGIN.term();
        CloseDriverAndDatabase();
    }
    uint32_t Address(const char* name) {
        uint32_t ea = host::get_name_ea(host::BADADDR, name);
        EXPECT_NE(ea, host::BADADDR) << name;
        return ea;
    }
    vFunction* Decompile(uint32_t ea, int force = 1) {
        int skipped = -1;
        vFunction* f = gDriver->DecompileFunction(ea, force, &skipped);
        lastSkipped = skipped;
        return f;
    }
    std::string DriverLog() { return ReadFile(root / "Quarnix.log"); }
    int lastSkipped = -1;
};
