#include "crash/TestFault.h"

#include <sys/mman.h>

#include "support/InternalError.h"

TestFault gTestFault;

void InjectTestFault(FaultPlace place, std::string_view name) {
    if (gTestFault.place == FaultPlace::kNone || gTestFault.place != place) return;
    if (!gTestFault.name.empty() && gTestFault.name != name) return;
    if (gTestFault.kind == FaultKind::kInternalError) {
        const char* unit = place == FaultPlace::kCommand ? "the command" : "the headers";
        throw InternalError("Test fault in " + (name.empty() ? std::string(unit) : std::string(name)));
    }
    // A write into a page that may not be touched: a real access violation
    // (not a null pointer, which the undefined-behaviour checks would catch first).
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
}
