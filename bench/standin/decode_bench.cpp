// Decoding speed over the whole code section of the largest program of the
// corpus: the decoder library alone, the same bytes decoded into the host's
// instruction record, and the record through the database (ua_ana0 by
// address). Each reports instructions per second.
#include <benchmark/benchmark.h>

#include <Zydis/Zydis.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/database.h"
#include "standin/insn.h"

namespace fs = std::filesystem;
using namespace host;

namespace {

// The raw bytes of one program's .text section, with the address of its first byte and the
// program's path.
struct Code {
    std::string program;
    uint32_t start = 0;
    std::vector<uint8_t> bytes;
};

// The code section of the corpus program with the most code, opened as the
// current database.
const Code& LargestCode() {
    // Built once on first use: every .exe and .dll in the corpus is opened as the database, and
    // the one with the largest raw .text size wins.
    static const Code code = [] {
        Code best;
        for (const auto& entry : fs::directory_iterator(fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc")) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".exe" && ext != ".dll") continue;
            std::string error;
            if (!OpenDatabase(entry.path().string().c_str(), &error)) continue;
            const segment_t* text = get_segm_by_name(".text");
            // Strictly greater, so on equal sizes the first program found is kept.
            if (text != nullptr && text->rawSize > best.bytes.size()) {
                uint32_t available = 0;
                const uint8_t* p = CurrentDatabase()->RawAt(text->startEA, &available);
                best.program = entry.path().string();
                best.start = text->startEA;
                // Copies exactly rawSize bytes from the section start.
                best.bytes.assign(p, p + text->rawSize);
            }
        }
        std::string error;
        // The scan leaves the last program opened, so the winner is opened again; BM_UaAna0
        // decodes by address from the current database. With no candidate the run stops.
        if (best.bytes.empty() || !OpenDatabase(best.program.c_str(), &error)) {
            std::fprintf(stderr, "no corpus program to decode\n");
            std::exit(1);
        }
        return best;
    }();
    return code;
}

// Sets the item count and an instructions-per-second rate, labelled with the program's file name.
void Report(benchmark::State& state, int64_t instructions) {
    state.SetItemsProcessed(instructions);
    state.counters["insn/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    state.SetLabel(fs::path(LargestCode().program).filename().string());
}

void BM_DecoderAlone(benchmark::State& state) {
    const Code& code = LargestCode();
    ZydisDecoder decoder;
    // The corpus programs are decoded as 32-bit code.
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    ZydisDecodedInstruction insn;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    int64_t total = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < code.bytes.size();) {
            const bool ok = ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, code.bytes.data() + at,
                                                               code.bytes.size() - at, &insn, operands));
            benchmark::DoNotOptimize(operands);
            // A failed decode skips one byte so the scan always advances, e.g. a bad byte at
            // offset 100 is followed by an attempt at 101; failures still count as instructions.
            at += ok ? insn.length : 1;
            ++total;
        }
    }
    Report(state, total);
}
BENCHMARK(BM_DecoderAlone);

void BM_DecodeIntoRecord(benchmark::State& state) {
    const Code& code = LargestCode();
    insn_t insn;
    int64_t total = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < code.bytes.size();) {
            // The address is the section start plus the offset, so the record holds the
            // instruction's real address.
            const int length = DecodeInstruction(code.bytes.data() + at, code.bytes.size() - at,
                                                 uint32_t(code.start + at), &insn);
            benchmark::DoNotOptimize(insn);
            // A length of zero or less is taken as a failure and skips one byte.
            at += length > 0 ? size_t(length) : 1;
            ++total;
        }
    }
    Report(state, total);
}
BENCHMARK(BM_DecodeIntoRecord);

void BM_UaAna0(benchmark::State& state) {
    const Code& code = LargestCode();
    // One past the last byte of the copied section, e.g. start 0x401000 with 0x2000 bytes gives
    // 0x403000.
    const uint32_t end = code.start + uint32_t(code.bytes.size());
    int64_t total = 0;
    for (auto _ : state) {
        for (uint32_t ea = code.start; ea < end;) {
            const int length = ua_ana0(ea);
            // ua_ana0 fills cmd, which is kept live here.
            benchmark::DoNotOptimize(cmd);
            ea += length > 0 ? uint32_t(length) : 1;
            ++total;
        }
    }
    Report(state, total);
}
BENCHMARK(BM_UaAna0);

}  // namespace

BENCHMARK_MAIN();
