// Reading program databases: opening the container and loading every stage
// (type stream, global symbols, all module streams) with a reader that only
// touches the bytes, on the largest database of the Visual C++ corpus.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "debuginfo/PdbContainer.h"
#include "debuginfo/PdbLoader.h"
#include "messages/zMessage.h"
#include "standin/ui.h"

namespace {

// Reads the whole corpus file in binary into memory; a file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> ReadCorpusFile(const char* name) {
    std::ifstream in(std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds up the size of every block the loader hands over, so each stage's bytes are touched and the
// work is observable.
class CountingReader : public PdbStageReader {
public:
    void OnTypeStream(int, const PdbStream* stream) override {
        // The type stream can arrive as null, and then nothing is counted.
        if (stream) bytes += stream->size;
    }
    void OnSymbols(ByteView symbols, uint32_t, const PdbModule*, const PdbLineContext*) override {
        bytes += symbols.Size();
    }
    std::unique_ptr<PdbLineContext> OnLines(ByteView lines, bool) override {
        bytes += lines.Size();
        // No line context is built; only the byte count matters here.
        return nullptr;
    }
    size_t bytes = 0;
};

void BM_OpenContainer(benchmark::State& state) {
    // The file is read once, before the timed loop, so only the container parsing is timed.
    std::vector<uint8_t> file = ReadCorpusFile("xcpt4.pdb");
    for (auto _ : state) {
        PdbRequest request;
        request.kind = kPdbKindGuid;
        benchmark::DoNotOptimize(OpenContainer(request, ByteView(file.data(), file.size()), 0));
    }
    // Throughput counts the whole file once per iteration, e.g. 10 iterations over a 2 MB file
    // report 20 MB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_OpenContainer);

void BM_ReadDatabase(benchmark::State& state) {
    std::vector<uint8_t> file = ReadCorpusFile("xcpt4.pdb");
    // Messages go to a sink that drops them, so printing is not timed.
    host::SetOutputSink([](const char*) {});
    for (auto _ : state) {
        // A fresh reader and loader each iteration start the byte count at zero.
        CountingReader reader;
        PdbLoader loader(reader, "");
        PdbRequest request;
        request.name = "xcpt4.pdb";
        request.kind = kPdbKindGuid;
        loader.ReadDatabase(ByteView(file.data(), file.size()), request, -1);
        benchmark::DoNotOptimize(reader.bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadDatabase);

}  // namespace

BENCHMARK_MAIN();
