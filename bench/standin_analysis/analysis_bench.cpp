// The stand-in host's whole analysis (image, program database, names,
// functions with their code and jump tables, cross-references, frames) of the
// largest program of the Visual C++ corpus, in functions per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "standin/analysis.h"
#include "standin/frames.h"
#include "standin/functions.h"

namespace {

namespace fs = std::filesystem;

fs::path LargestCorpusProgram() {
    fs::path largest;
    uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc")) {
        auto ext = entry.path().extension();
        if ((ext == ".exe" || ext == ".dll") && entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path();
        }
    }
    return largest;
}

void BM_WholeAnalysis(benchmark::State& state) {
    const fs::path image = LargestCorpusProgram();
    int64_t functions = 0;
    for (auto _ : state) {
        std::string error;
        if (!host::AnalyseImage({image.string(), ""}, nullptr, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (size_t n = 0; n < host::get_func_qty(); ++n)
            benchmark::DoNotOptimize(host::get_frame(host::getn_func(n)));
        functions += int64_t(host::get_func_qty());
    }
    host::CloseAnalysis();
    state.SetLabel(image.filename().string());
    state.counters["functions/s"] = benchmark::Counter(double(functions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
