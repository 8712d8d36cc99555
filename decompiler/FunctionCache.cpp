/*
 * Keeps one vFunction per start address in a table sorted by start, used for the whole program's
 * life. FindOrCreateFunction answers a cached entry or builds one, resolves its prototype and
 * function debug symbol, and inserts it; either way it becomes gCurrentFunction.
 * ClearFunctionCache deletes every entry and resets the current function.
 */
#include "decompiler/FunctionCache.h"

#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "names/CppName.h"
#include "support/SortedTable.h"
#include "symbols/vSymTypeFunction.h"

namespace {

int CompareStarts(vFunction* const& a, vFunction* const& b) {
    return a->start < b->start ? -1 : a->start > b->start ? 1 : 0;
}

// A function-local static, so the table is built on first use.
SortedTable<vFunction*>& Cache() {
    static SortedTable<vFunction*> cache(CompareStarts);
    return cache;
}

// The key comparison orders by start exactly as CompareStarts does; a negative index means no
// entry.
int IndexOf(uint32_t start) {
    return Cache().FindBy(start, [](vFunction* const& f, uint32_t key) {
        return f->start < key ? -1 : f->start > key ? 1 : 0;
    });
}

}  // namespace

vFunction* FindFunction(uint32_t start) {
    int index = IndexOf(start);
    return index < 0 ? nullptr : Cache()[index];
}

vFunction* FindOrCreateFunction(const host::func_t* hostFunction) {
    if (!hostFunction) return nullptr;
    vFunction* function = FindFunction(hostFunction->startEA);
    if (function) {
        gCurrentFunction = function;
        return function;
    }
    function = new vFunction(hostFunction->startEA, hostFunction->endEA);
    gCurrentFunction = function;
    function->prototype = GetCppName(function->start, 1, 1);
    // FindCppName is the fallback only when GetCppName gives nothing.
    if (!function->prototype) function->prototype = FindCppName(function->start);
    if (function->prototype && function->prototype->symbol &&
        function->prototype->symbol->tag == kTagFunction) {
        function->debugSymbol = static_cast<vSymTypeFunction*>(function->prototype->symbol);
        function->noAssignPass = function->debugSymbol->noAssignPass != 0;
        if (function->noAssignPass) function->prototype->fullDeclaration = 0;
    }
    Cache().Insert(function);
    return function;
}

void ClearFunctionCache() {
    SortedTable<vFunction*>& cache = Cache();
    // The table owns its functions; gCurrentFunction is reset because it may point at one just
    // deleted.
    for (vFunction* function : cache) delete function;
    cache.Clear();
    gCurrentFunction = nullptr;
}
