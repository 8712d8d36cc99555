// A test image analysed as the host would, with its debug information loaded
// and the function logs going to a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"
#include "decompiler/BodyLines.h"
#include "support/FileBase.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "ir/vProlog.h"
#include "names/CppName.h"
#include "standin/analysis.h"
#include "host/functions.h"
#include "host/names.h"

namespace decompilertest {

namespace fs = std::filesystem;

// An image analysed as the host would, with its debug information loaded and
// the function logs going to a temporary folder.
class Program {
public:
    explicit Program(const std::string& image) {
        if (!MakeFolder()) return;
        fs::path source = fs::path(QUARNIX_TEST_DATA) / image;
        fs::copy_file(source, folder_ / source.filename());
        fs::path pdb = fs::path(source).replace_extension(".pdb");
        if (fs::exists(pdb)) fs::copy_file(pdb, folder_ / pdb.filename());
        Analyse(folder_ / source.filename());
    }
    // An image made by the test, written as `fileName`.
    Program(const std::string& fileName, const std::vector<uint8_t>& bytes) {
        if (!MakeFolder()) return;
        fs::path path = folder_ / fileName;
        FILE* file = fopen(path.c_str(), "wb");
        if (!file) {
            error_ = "cannot write " + path.string();
            return;
        }
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        Analyse(path);
    }
    ~Program() {
        ClearFunctionCache();
        ClearUsedFileBases();
        ClearCppNameCaches();
        info_.reset();
        host::CloseAnalysis();
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_; }
    static uint32_t Address(const char* hostName) { return host::get_name_ea(host::BADADDR, hostName); }
    const std::string& error() const { return error_; }

    // Runs the pipeline over the host function at `start` (again after a
    // bound correction).
    static vFunction* Decompile(uint32_t start) {
        vFunction* function = FindOrCreateFunction(host::get_func(start));
        for (int run = 0; run < 2 && function; ++run) {
            function->OpenLog();
            function->Decompile();
            function->CloseLog();
            if (!function->boundsChanged) break;
        }
        return function;
    }

    // Decompiles the function, lets `edit` change its node tree, and compiles
    // it again; answers the body's lines ("(not decompiled)" when it failed).
    template <typename Edit>
    static std::vector<std::string> Recompile(const char* function, Edit edit) {
        vFunction* f = Decompile(Address(function));
        if (!f || !f->decompiled) return {"(not decompiled)"};
        edit(*f);
        gCurrentFunction = f;
        f->Compile();
        return BodyLines(f->code);
    }

    // Recompile on the flat node list that node creation leaves before
    // structuring, for tests that build the control tree by hand.
    template <typename Edit>
    static std::vector<std::string> RecompileFlat(const char* function, Edit edit) {
        vFunction* f = FindOrCreateFunction(host::get_func(Address(function)));
        if (!f) return {"(not decompiled)"};
        f->flatNodes = true;
        std::vector<std::string> lines = Recompile(function, edit);
        f->flatNodes = false;
        return lines;
    }

private:
    bool MakeFolder() {
        // A folder of its own: tests run in parallel processes.
        std::string pattern = (fs::path(::testing::TempDir()) / ("quarnix_decompiler_XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            error_ = "no temporary folder";
            return false;
        }
        folder_ = pattern;
        fs::create_directories(folder_ / "out" / "Temp");
        return true;
    }
    void Analyse(const fs::path& image) {
        host::AnalysisOptions options{image.string(), (folder_ / "out").string()};
        host::AnalysisReport report;
        ok_ = host::AnalyseImage(options, &report, &error_);
        if (!ok_) return;
        info_ = std::make_unique<vCVInfo>();
        info_->Load();
        ClearCppNameCaches();
        InitCppNameCaches();
        gOutputFolders.temp = (folder_ / "out" / "Temp").string() + "/";
        gSingleFunctionMode = 0;
    }

    fs::path folder_;
    std::unique_ptr<vCVInfo> info_;
    bool ok_ = false;
    std::string error_;
};

// The prolog types of the first node's chain, outermost first; empty when
// the first node is no prolog.
inline std::vector<int> PrologChain(const vFunction& f) {
    std::vector<int> types;
    NodeLink* first = f.nodes.Next;
    if (!first || !first->Node || first->Node->Kind != kNodeProlog) return types;
    for (auto* p = static_cast<vProlog*>(first->Node); p; p = p->InnerProlog) types.push_back(p->PrologType);
    return types;
}

}  // namespace decompilertest
