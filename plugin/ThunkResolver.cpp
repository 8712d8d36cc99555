#include <string>

#include "host/insn.h"
#include "host/itype.h"
#include "host/names.h"
#include "host/segment.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/vBrenvik.h"
#include "support/text.h"

namespace {

constexpr size_t kNameBufferSize = 2048;
// A chain of jumps longer than this is a loop of thunks (hostile or broken
// code); resolution stops where it is.
constexpr int kMaxThunkChain = 64;

bool IsUnconditionalJump(uint16_t itype) {
    return itype == host::I_jmp || itype == host::I_jmpfi || itype == host::I_jmpni;
}

// Whether the jump at `address` is a function in its own right.
bool IsFunctionInItsOwnRight(uint32_t address) {
    DebugCoverage coverage = DebugSymbolAt(address);
    if (coverage == DebugCoverage::kOtherSymbol) return false;
    if (coverage == DebugCoverage::kNoSymbol && !DebugModuleCovers(address)) return false;

    char name[kNameBufferSize];
    if (!host::get_name(host::BADADDR, address, name, sizeof name)) name[0] = '\0';
    std::string hostName = name;
    if (text::StartsWith(hostName, "j_") || hostName == "_WinMain@16") return false;
    if (text::StartsWith(hostName, "?")) return true;
    char prototype[kNameBufferSize];
    return host::print_type(address, prototype, sizeof prototype, 0);
}

}  // namespace

uint32_t ResolveThunk(uint32_t address) {
    host::segment_t* text = host::get_segm_by_name(".text");
    if (!text) return address;
    auto inText = [text](uint32_t a) { return text->startEA <= a && a <= text->endEA; };

    for (int step = 0; step < kMaxThunkChain && inText(address); ++step) {
        if (!host::ua_ana0(address) || !IsUnconditionalJump(host::cmd.itype)) break;
        if (IsFunctionInItsOwnRight(address)) break;
        const host::op_t& target = host::cmd.Operands[0];
        uint32_t next = address;
        if (target.type == host::o_near || target.type == host::o_far) next = target.addr;
        else if (target.type == host::o_mem && !target.specflag1) next = target.addr;
        if (next == address) break;
        address = next;
    }
    return address;
}
