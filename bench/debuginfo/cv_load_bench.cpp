// The whole load of the largest database of the Visual C++ corpus through
// the debug-information root (types, symbols, lines, modules, completion),
// and, in the same run, the LLVM PDB dumper reading the same file with
// "dump -types -symbols -modules". The ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"
#include "messages/zMessage.h"
#include "standin/imagehlp.h"
#include "standin/pe_image.h"
#include "standin/ui.h"

namespace {

const std::string kFolder = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/";
constexpr const char* kDatabase = "xcpt4.pdb";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_LoadDatabase(benchmark::State& state) {
    std::vector<uint8_t> file = ReadFile(kFolder + kDatabase);
    std::string error;
    auto image = host::PeImage::Load(kFolder + "xcpt4.exe", &error);
    host::SetOutputSink([](const char*) {});
    host::SetWarningSink([](const char*) {});
    gMessage.verbosity = 0;
    for (auto _ : state) {
        vCVInfo info;
        info.ReadSections(host::DebugInformationOf(*image));
        PdbRequest request;
        request.name = kDatabase;
        request.kind = kPdbKindGuid;
        info.LoadPdbBytes(ByteView(file.data(), file.size()), request);
        benchmark::DoNotOptimize(info.Modules().Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

// The dumper, run as a process whose output is discarded.
void BM_LlvmPdbUtilDump(benchmark::State& state) {
    std::string command = "llvm-pdbutil-14 dump -types -symbols -modules \"" + kFolder + kDatabase + "\" > /dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_LlvmPdbUtilDump)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both measured again here, one after the other, for the printed ratio.
template <typename F>
double SecondsPerRun(F run, int runs) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void PrintRatio() {
    std::vector<uint8_t> file = ReadFile(kFolder + kDatabase);
    std::string error;
    auto image = host::PeImage::Load(kFolder + "xcpt4.exe", &error);
    double ours = SecondsPerRun(
        [&] {
            vCVInfo info;
            info.ReadSections(host::DebugInformationOf(*image));
            PdbRequest request;
            request.name = kDatabase;
            request.kind = kPdbKindGuid;
            info.LoadPdbBytes(ByteView(file.data(), file.size()), request);
        },
        10);
    std::string command = "llvm-pdbutil-14 dump -types -symbols -modules \"" + kFolder + kDatabase + "\" > /dev/null 2>&1";
    double dumper = SecondsPerRun([&] { (void)std::system(command.c_str()); }, 5);
    std::printf("\n%s: load %.2f ms, llvm-pdbutil-14 dump -types -symbols -modules %.2f ms, ratio %.3f\n", kDatabase,
                ours * 1000, dumper * 1000, ours / dumper);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio();
    return 0;
}
