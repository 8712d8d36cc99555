// Building, printing and freeing a million small expressions. The elements
// behind each head come from the Var pool, so once the pool's first block
// exists no element reaches the system allocator: the counters report the
// operator new calls made during the run and the blocks the pool added.
// (The printed texts stay within the string's inline buffer, so printing
// allocates nothing either.)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "support/RecordPool.h"
#include "vars/Var.h"

namespace {
std::atomic<size_t> gNewCalls{0};
}  // namespace

// The replaced operators pair new with malloc and delete with free, which
// GCC's allocation-pairing check reads as a mismatch once it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t size) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

constexpr int64_t kExpressions = 1000000;

// Runs `body` once per iteration and reports what reached the system allocator.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    RecordPool& pool = VarPool().Pool();
    size_t blocksBefore = pool.SystemAllocations();
    size_t newsBefore = gNewCalls.load();
    size_t characters = 0;
    for (auto _ : state) characters += body();
    state.counters["operator_new_calls"] = static_cast<double>(gNewCalls.load() - newsBefore);
    state.counters["pool_blocks_added"] = static_cast<double>(pool.SystemAllocations() - blocksBefore);
    state.counters["chars_printed"] = static_cast<double>(characters);
    state.SetItemsProcessed(state.iterations());
}

// (a + b) * c - 9: four elements, three of them pooled, printed into a short text.
void BM_ArithmeticExpression(benchmark::State& state) {
    const Var a("a", kVarName), b("b", kVarName), c("c", kVarName);
    Measure(state, [&] {
        Var expression(a);
        expression.Append(kOpAdd, b);
        expression.Append(kOpMul, c);
        expression.Append(kOpSub, 9);
        std::string text = expression.Text();
        benchmark::DoNotOptimize(text.data());
        return text.size();
    });
}
BENCHMARK(BM_ArithmeticExpression)->Iterations(kExpressions);

// (x < y) ? 2 : 1: a comparison with a constant folded into a conditional.
void BM_FoldedConditional(benchmark::State& state) {
    const Var x("x", kVarName), y("y", kVarName);
    Measure(state, [&] {
        Var expression(x);
        expression.Append(kOpLess, y);
        expression.AddToConditional(1);
        std::string text = expression.Text();
        benchmark::DoNotOptimize(text.data());
        return text.size();
    });
}
BENCHMARK(BM_FoldedConditional)->Iterations(kExpressions);

// p->m[i] + 1: accessors and a closing bracket.
void BM_MemberElement(benchmark::State& state) {
    const Var p("p", kVarName), m("m", kVarName), i("i", kVarName);
    Measure(state, [&] {
        Var expression(p);
        expression.Append(kOpArrow, m);
        expression.Append(kOpIndex, i);
        expression.AddClosingBracket();
        expression.Append(kOpAdd, 1);
        std::string text = expression.Text();
        benchmark::DoNotOptimize(text.data());
        return text.size();
    });
}
BENCHMARK(BM_MemberElement)->Iterations(kExpressions);

}  // namespace

BENCHMARK_MAIN();
