// The condition combiner: how the conditions of a chain join (AND, OR) and
// where their brackets go.
#include <algorithm>

#include "decompiler/BuilderSupport.h"
#include "decompiler/StructureBuilders.h"

namespace {

using Chain = std::vector<vIfElse*>;

int Last(const Chain& chain) { return int(chain.size()) - 1; }

// The last index whose condition starts at n (0 when none).
int IndexOfStart(const Chain& chain, int32_t n) {
    for (int i = Last(chain); i >= 0; --i)
        if (chain[size_t(i)]->Start == n) return i;
    return 0;
}
// The last index whose condition starts before n (0 when none).
int IndexBefore(const Chain& chain, int32_t n) {
    for (int i = Last(chain); i >= 0; --i)
        if (chain[size_t(i)]->Start < n) return i;
    return 0;
}

// The marks saturate at 15; marks of the other side cancel first, so a
// node opened and closed by the same run stays balanced.
void Open(const Chain& chain, int i) { chain[size_t(i)]->Bracket.AddOpening(1); }
void Close(const Chain& chain, int i) { chain[size_t(i)]->Bracket.AddClosing(1); }

void Join(vIfElse* condition, int logic) {
    condition->Adjust = kAdjustDone;
    condition->Logic = logic;
}

int32_t Combine(const vFunction& function, const Chain& chain, int32_t from, int32_t target, bool invert, bool nested,
                int depth) {
    const int hi = IndexBefore(chain, target);
    const int lo = IndexOfStart(chain, from);
    // Each nested run starts further on in the chain; more levels than
    // conditions means the jumps go round in circles.
    if (depth > int(chain.size())) return chain[size_t(lo)]->Start;
    const int towards = invert ? kLogicOr : kLogicAnd;  // the jumps to `target`
    const int across = invert ? kLogicAnd : kLogicOr;   // the jumps beyond it
    int cur = hi;
    if (nested) {
        Open(chain, lo);
        Close(chain, cur);
    }
    for (int i = cur; i >= lo; --i) {
        if (chain[size_t(i)]->Jmp != target) continue;
        Join(chain[size_t(i)], towards);
        if (cur - i > 1) {
            Open(chain, i + 1);
            Close(chain, nested ? hi : cur);
        }
        switch (GroupTest(chain, i, cur, target, nested)) {
        case 0:
            Open(chain, i);
            Close(chain, hi);
            break;
        case 1:
            Open(chain, lo);
            Close(chain, i);
            break;
        case 2:
            Open(chain, lo);
            Close(chain, cur);
            break;
        default: break;
        }
        for (int j = cur; j >= i + 1; --j) {
            vIfElse* other = chain[size_t(j)];
            if (other->Adjust == kAdjustDone) continue;
            const int32_t m = other->Jmp;
            if ((m >= target || !nested) && m > chain[size_t(cur)]->Start) {
                Join(other, across);
                continue;
            }
            const int32_t resumed = Combine(function, chain, other->End + 1, m, invert, true, depth + 1);
            j = std::min(j, IndexOfStart(chain, resumed));
        }
        cur = i;
    }
    for (int k = cur; k >= lo; --k) {
        vIfElse* other = chain[size_t(k)];
        if (other->Adjust == kAdjustDone) continue;
        Join(other, across);
        const int32_t s = other->Start;
        // The next run ends where the conditions resolved so far begin:
        // earlier ones jump there.
        if (SourceCount(function, s) < 3 || cur == 0) return chain[size_t(std::min(k + 1, cur))]->Start;
        const int32_t resumed = Combine(function, chain, from, s, invert, false, depth + 1);
        k = std::min(k, IndexOfStart(chain, resumed));
    }
    return chain[size_t(lo)]->Start;
}

}  // namespace

int GroupTest(const Chain& chain, int i, int cur, int32_t target, bool nested) {
    int r = i;
    if (!nested) {
        for (int k = i - 1; k >= 0; --k)
            if (chain[size_t(k)]->Jmp == chain[size_t(r)]->Jmp) r = k;
        const int32_t jump = chain[size_t(cur)]->Jmp;
        // The run's last condition leaves the group for a place beyond the
        // group's target (past the chain, or to a later condition of it).
        if (cur != Last(chain) && jump > std::min(target, chain.back()->End)) {
            bool shared = false;
            for (int k = 0; k < cur; ++k) shared = shared || chain[size_t(k)]->Jmp == jump;
            if (cur < 1 || !shared) return 2;
        }
        if (r == 0) return 3;
    }
    if (r < 1 || r + 1 > Last(chain)) return 0;
    const int32_t low = chain[size_t(r + 1)]->Start;
    const int32_t high = chain[size_t(cur)]->Start;
    for (int k = 0; k < r; ++k) {
        const int32_t jump = chain[size_t(k)]->Jmp;
        if (jump >= low && jump <= high) return 1;
    }
    return 0;
}

int32_t CombineConditions(vFunction& function, const Chain& chain, int32_t from, int32_t target, bool invert,
                          bool nested) {
    if (chain.empty()) return from;
    return Combine(function, chain, from, target, invert, nested, 0);
}
