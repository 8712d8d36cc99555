// Node creation over the whole code section of the largest program of the
// corpus (xcpt4.exe): every function's instructions read once, then traced
// from its prolog to its last instruction (or its first error) again and
// again. Reports the instructions traced per second and how many functions
// stop at an error.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/segment.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "standin/analysis.h"
#include "standin/ui.h"

namespace {

namespace fs = std::filesystem;

struct Program {
    fs::path folder;
    std::unique_ptr<vCVInfo> info;
    std::vector<vFunction*> functions;  // owned by the function cache
    int64_t instructions = 0;
};

// xcpt4.exe analysed in a folder of its own (loading the debug information
// writes beside the image), with every function of its code section read.
Program& Xcpt4() {
    static Program* program = [] {
        auto* p = new Program;
        char pattern[] = "/tmp/quarnix_trace_bench_XXXXXX";
        if (!mkdtemp(pattern)) std::exit(1);
        p->folder = pattern;
        fs::path source = fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc" / "xcpt4.exe";
        fs::copy_file(source, p->folder / source.filename());
        fs::copy_file(fs::path(source).replace_extension(".pdb"), p->folder / "xcpt4.pdb");
        fs::create_directories(p->folder / "out" / "Temp");
        host::SetOutputSink([](const char*) {});
        std::string error;
        host::AnalysisOptions options{(p->folder / "xcpt4.exe").string(), (p->folder / "out").string()};
        if (!host::AnalyseImage(options, nullptr, &error)) {
            std::fprintf(stderr, "xcpt4.exe: %s\n", error.c_str());
            std::exit(1);
        }
        p->info = std::make_unique<vCVInfo>();
        p->info->Load();
        InitCppNameCaches();
        gOutputFolders.temp = (p->folder / "out" / "Temp").string() + "/";
        std::vector<uint32_t> starts;
        for (size_t i = 0; i < host::get_func_qty(); ++i) {
            host::func_t* f = host::getn_func(i);
            host::segment_t* segment = f ? host::getseg(f->startEA) : nullptr;
            if (segment && segment->name == ".text") starts.push_back(f->startEA);
        }
        for (uint32_t start : starts) {
            host::func_t* host = host::get_func(start);
            vFunction* f = host ? FindOrCreateFunction(host) : nullptr;
            if (!f) continue;
            f->Decompile();  // reads the instructions and the jump map
            p->functions.push_back(f);
            p->instructions += int64_t(f->instructions.size());
        }
        return p;
    }();
    return *program;
}

void BM_TraceXcpt4(benchmark::State& state) {
    Program& program = Xcpt4();
    int64_t traced = 0;
    int failed = 0;
    for (auto _ : state) {
        failed = 0;
        for (vFunction* f : program.functions) {
            f->failed = false;
            if (!f->CreateNodes()) ++failed;
            // A failed function stops at the instruction after the error.
            traced += std::min<int64_t>(gCurrentInstruction, int64_t(f->instructions.size()));
        }
    }
    state.SetItemsProcessed(traced);
    state.counters["insn/s"] = benchmark::Counter(double(traced), benchmark::Counter::kIsRate);
    state.counters["functions"] = double(program.functions.size());
    state.counters["failed"] = failed;
    state.counters["traced/pass"] = state.iterations() ? double(traced) / double(state.iterations()) : 0.0;
    state.SetLabel("xcpt4.exe, " + std::to_string(program.instructions) + " instructions");
}
BENCHMARK(BM_TraceXcpt4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
