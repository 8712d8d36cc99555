#include <string>
#include <unordered_set>

#include "decompiler/JumpThunks.h"
#include "host/insn.h"
#include "host/segment.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/vBrenvik.h"

namespace {

// Whether the jump at `address` is a function in its own right.
bool IsFunctionInItsOwnRight(uint32_t address) {
    DebugCoverage coverage = DebugSymbolAt(address);
    if (coverage == DebugCoverage::kOtherSymbol) return false;
    if (coverage == DebugCoverage::kNoSymbol && !DebugModuleCovers(address)) return false;
    return HostNameMarksFunction(address);
}

}  // namespace

uint32_t ResolveThunk(uint32_t address) {
    host::segment_t* text = host::get_segm_by_name(".text");
    if (!text) return address;
    auto inText = [text](uint32_t a) { return text->startEA <= a && a <= text->endEA; };

    // Thunks that jump to each other end the walk where it meets an address
    // it has already been at.
    std::unordered_set<uint32_t> visited{address};
    while (inText(address)) {
        if (!host::ua_ana0(address) || !IsThunkJumpType(host::cmd.itype)) break;
        if (IsFunctionInItsOwnRight(address)) break;
        const host::op_t& target = host::cmd.Operands[0];
        uint32_t next = address;
        if (target.type == host::o_near || target.type == host::o_far) next = target.addr;
        else if (target.type == host::o_mem && !target.specflag1) next = target.addr;
        if (!visited.insert(next).second) break;
        address = next;
    }
    return address;
}
