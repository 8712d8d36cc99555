/*
 * Follows a chain of unconditional jumps from an address and answers the last address reached.
 * Each step decodes the instruction in ".text" and moves to its jump target, stopping at the first
 * address that is not such a jump, is a function of its own by debug coverage and name, has no
 * usable target, or leaves the segment.
 */
#include <string>

#include "host/DebugInfoAccess.h"
#include "host/vBrenvik.h"
#include "standin/insn.h"
#include "standin/itype.h"
#include "standin/names.h"
#include "standin/segment.h"
#include "support/text.h"

namespace {

constexpr size_t kNameBufferSize = 2048;
// A chain of jumps longer than this is a loop of thunks (hostile or broken
// code); resolution stops where it is.
constexpr int kMaxThunkChain = 64;

bool IsUnconditionalJump(uint16_t itype) {
    return itype == standin::I_jmp || itype == standin::I_jmpfi || itype == standin::I_jmpni;
}

// Whether the jump at `address` is a function in its own right.
bool IsFunctionInItsOwnRight(uint32_t address) {
    // A debug symbol that is not a function, or no symbol where no module covers the address,
    // makes the jump a plain thunk.
    DebugCoverage coverage = DebugSymbolAt(address);
    if (coverage == DebugCoverage::kOtherSymbol) return false;
    if (coverage == DebugCoverage::kNoSymbol && !DebugModuleCovers(address)) return false;

    char name[kNameBufferSize];
    // A missing name leaves the buffer empty, so the name tests below see "".
    if (!standin::get_name(standin::BADADDR, address, name, sizeof name)) name[0] = '\0';
    std::string hostName = name;
    if (text::StartsWith(hostName, "j_") || hostName == "_WinMain@16") return false;
    if (text::StartsWith(hostName, "?")) return true;
    char prototype[kNameBufferSize];
    return standin::print_type(address, prototype, sizeof prototype, 0);
}

}  // namespace

uint32_t ResolveThunk(uint32_t address) {
    standin::segment_t* text = standin::get_segm_by_name(".text");
    if (!text) return address;
    auto inText = [text](uint32_t a) { return text->startEA <= a && a <= text->endEA; };

    for (int step = 0; step < kMaxThunkChain && inText(address); ++step) {
        if (!standin::ua_ana0(address) || !IsUnconditionalJump(standin::cmd.itype)) break;
        if (IsFunctionInItsOwnRight(address)) break;
        const standin::op_t& target = standin::cmd.Operands[0];
        uint32_t next = address;
        // For `jmp [slot]` the slot's own address is taken, so a thunk through an import slot
        // resolves to that slot; a table jump (SIB byte) or a register target keeps `next`
        // unchanged.
        if (target.type == standin::o_near || target.type == standin::o_far) next = target.addr;
        else if (target.type == standin::o_mem && !target.specflag1) next = target.addr;
        // An unchanged target, such as a jump to itself or one through a register, ends the walk.
        if (next == address) break;
        address = next;
    }
    return address;
}
