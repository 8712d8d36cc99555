// Shared set-up of the name-record tests: a registry of the loaded database
// with the basic types the debug-information reader creates, one compiland
// for every address, host names given by hand, and the messages captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/zMessage.h"
#include "names/CppName.h"
#include "names/HostText.h"
#include "standin/names.h"
#include "standin/ui.h"
#include "symbols/vMsSymType.h"

namespace namestest {

// A registry whose image places every new symbol in one compiland.
class Registry : public vMsSymType {
public:
    Registry() : compiland_(CreateCompiland(0)) { gSymTypes = this; }
    ~Registry() override {
        delete compiland_;
        if (gSymTypes == this) gSymTypes = nullptr;
    }
    vSymTypeCompiland* CompilandForAddress(uint32_t) override { return compiland_; }
    vSymTypeCompiland* compiland() const { return compiland_; }

private:
    vSymTypeCompiland* compiland_;
};

// Every message line written while the test runs.
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void CaptureLine(const char* text) { Lines().emplace_back(text); }

class NamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lines().clear();
        host::SetOutputSink(&CaptureLine);
        host::ClearNames();
        names::ResetHostText();
        ClearCppNameCaches();
        InitCppNameCaches();
        newObjectSize = 0;
        AddBasicTypes();
    }
    void TearDown() override {
        ClearCppNameCaches();
        names::ResetHostText();
        host::ClearNames();
        host::SetOutputSink(nullptr);
    }

    // The types of a loaded database: the standard ones every load registers
    // (the default types of the widths among them) and a few primitives.
    void AddBasicTypes() {
        registry.CreateStandardTypes();
        auto basic = [this](const char* name) { return static_cast<vSymTypeBasic*>(registry.FindType(kTagBaseType, name)); };
        voidType = basic("void");
        charType = basic("char");
        shortType = basic("short");
        intType = basic("int");
        floatType = basic("float");
        doubleType = basic("double");
        registry.CreateBasic(kBasicLong, "long", 4);
        registry.CreateBasic(kBasicULong, "unsigned long", 4);
        registry.CreateBasic(kBasicLong, "long long", 8);
        registry.CreateBasic(kBasicULong, "unsigned long long", 8);
        registry.CreateBasic(kBasicBool, "bool", 1);
    }

    // Lines of level 2 (warnings) and above.
    static std::vector<std::string> Warnings() {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind("Warn:", 0) == 0 || line.rfind("Error:", 0) == 0) found.push_back(line);
        return found;
    }
    static bool Logged(const std::string& text) {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // A record without address for a declaration, split as the builder splits it.
    static std::unique_ptr<CppName> Split(const std::string& declaration, int kind) {
        auto record = std::make_unique<CppName>();
        record->kind = kind;
        record->hasPrototype = 1;
        record->declaration = declaration;
        record->SplitDeclaration();
        return record;
    }

    Registry registry;
    vSymTypeBasic* voidType = nullptr;
    vSymTypeBasic* charType = nullptr;
    vSymTypeBasic* shortType = nullptr;
    vSymTypeBasic* intType = nullptr;
    vSymTypeBasic* floatType = nullptr;
    vSymTypeBasic* doubleType = nullptr;
};

}  // namespace namestest
