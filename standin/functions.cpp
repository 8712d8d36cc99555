/*
 * Keeps the function table: funcs holds the areas and Owned holds the func_t objects they point
 * at, so each func_t added by AddFunction lives until del_func or ClearFunctions releases it.
 * AddFunction checks the start, bounds the function by the next function's start and the segment
 * end, explores its flow, marks it, registers the area and names it when it has no name. Both
 * removal paths take the area out of funcs before freeing the object, so the table never holds a
 * freed pointer.
 */
#include "standin/functions.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/segment.h"
#include "standin/code_flow.h"
#include "standin/names.h"
#include "support/text.h"

namespace host {
namespace {

// Owner of each func_t that funcs points at; a function-local static, so it exists on first use.
std::vector<std::unique_ptr<func_t>>& Owned() {
    static std::vector<std::unique_ptr<func_t>> functions;
    return functions;
}

// The start of the first function above ea, or BADADDR.
uint32_t NextFunctionStart(uint32_t ea) {
    // Binary search for the first area whose start lies above ea; it relies on funcs keeping its
    // areas in start order. Example: starts 0x1000 and 0x2000 with ea 0x1500 end with low 1,
    // answering 0x2000.
    size_t low = 0, high = funcs.get_area_qty();
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (funcs.getn_area(mid)->startEA <= ea) low = mid + 1; else high = mid;
    }
    // low equals the count when no start lies above ea; the null check turns a missing area into
    // BADADDR.
    const area_t* area = funcs.getn_area(low);
    return area ? area->startEA : BADADDR;
}

// Drops the owner of `function`, which frees it; a pointer not in Owned is left alone.
void Release(func_t* function) {
    auto& owned = Owned();
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        if (it->get() == function) {
            owned.erase(it);
            return;
        }
    }
}

}  // namespace

areacb_t funcs;

func_t* get_func(uint32_t ea) { return static_cast<func_t*>(funcs.get_area(ea)); }
size_t get_func_qty() { return funcs.get_area_qty(); }
func_t* getn_func(size_t n) { return static_cast<func_t*>(funcs.getn_area(n)); }

bool add_func(uint32_t start, uint32_t end) { return AddFunction(start, end, nullptr); }

bool AddFunction(uint32_t start, uint32_t end, std::vector<uint32_t>* callTargets) {
    const segment_t* segment = getseg(start);
    // Refuses a start that is BADADDR, already has a function at get_func, or lies in no segment.
    if (start == BADADDR || get_func(start) || !segment) return false;
    insn_t first;
    if (DecodeAt(start, &first) == 0) return false;
    // Example: start 0x1000, next function at 0x1800 and segment end 0x2000 give limit 0x1800, so
    // an explicit end of 0x1900 is refused and 0x1800 is accepted.
    uint32_t limit = std::min(NextFunctionStart(start), segment->endEA);
    if (end != BADADDR) {
        if (end <= start || end > limit) return false;
        limit = end;
    }
    // True only for an address other than start that begins an existing function.
    auto isOther = [start](uint32_t address) {
        const func_t* f = get_func(address);
        return address != start && f && f->startEA == address;
    };
    FunctionFlow flow = ExploreFunction(start, limit, isOther);
    if (flow.instructions.empty()) return false;
    // end is replaced by what SettleExtent answers from the flow and the requested end (BADADDR
    // when none was asked).
    end = SettleExtent(flow, start, end);
    MarkFunctionFlow(flow);

    auto function = std::make_unique<func_t>();
    function->startEA = start;
    function->endEA = end;
    // On refusal the unique_ptr frees the object as it goes out of scope, and no name or call
    // targets are given.
    if (!funcs.add(function.get())) return false;
    Owned().push_back(std::move(function));
    // Call targets are appended only after the area is registered, so a failed add leaves the
    // caller's vector unchanged.
    if (callTargets) callTargets->insert(callTargets->end(), flow.callTargets.begin(), flow.callTargets.end());
    // Example: an unnamed function at 0x401000 is named sub_401000.
    if (GetName(start).empty()) AddAnalysisName(start, text::Format("sub_%X", start));
    return true;
}

bool del_func(uint32_t ea) {
    func_t* function = get_func(ea);
    if (!function || !funcs.remove(function)) return false;
    Release(function);
    return true;
}

// The new end is checked only against BADADDR and the end of the segment holding the start; any
// other limit is left to set_bounds.
bool func_setend(uint32_t ea, uint32_t newEnd) {
    func_t* function = get_func(ea);
    if (!function || newEnd == BADADDR) return false;
    const segment_t* segment = getseg(function->startEA);
    if (!segment || newEnd > segment->endEA) return false;
    return funcs.set_bounds(function, function->startEA, newEnd);
}

void ClearFunctions() {
    funcs.clear();
    Owned().clear();
}

}  // namespace host
