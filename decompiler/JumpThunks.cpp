/*
 * Resolves jump thunks to the function they stand for. FollowJumpThunks decodes the instruction at
 * an address through the host, and while that instruction is a jump in ".text" it does one of
 * three things. It stops when the debug information leaves the decision to the host's name and
 * that name marks a function. It ends on an import slot, or it moves on to a near or far target.
 * The anonymous helpers and HostNameMarksFunction are the tests the walk consults, and a set of
 * visited targets bounds the walk.
 */
#include "decompiler/JumpThunks.h"

#include <string>
#include <unordered_set>

#include "host/insn.h"
#include "host/itype.h"
#include "host/names.h"
#include "host/segment.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

constexpr size_t kNameBufferSize = 2048;

bool InSegment(const host::segment_t* segment, uint32_t address) {
    return segment && segment->startEA <= address && address <= segment->endEA;
}

// A jump the debug information leaves to the host's name: no symbol or a
// function symbol covers it, and a module of the program holds it.
bool NameDecides(uint32_t address) {
    // Without loaded symbol types the host's name never decides.
    if (!gSymTypes) return false;
    vSymType* symbol = gSymTypes->FindSymbolByAddress(address);
    // A symbol of any other kind at the address settles it, and the host's name is not consulted.
    if (symbol && symbol->tag != kTagFunction) return false;
    return gSymTypes->CompilandForAddress(address) != nullptr;
}

}  // namespace

bool IsThunkJumpType(uint16_t itype) {
    return itype == host::I_jmp || itype == host::I_jmpfi || itype == host::I_jmpni;
}

bool HostNameMarksFunction(uint32_t address) {
    char name[kNameBufferSize];
    // A failed lookup leaves an empty name, which falls through to the type test.
    if (!host::get_name(host::BADADDR, address, name, sizeof name)) name[0] = '\0';
    std::string hostName = name;
    if (text::StartsWith(hostName, "j_") || hostName == "_WinMain@16") return false;
    if (text::StartsWith(hostName, "?")) return true;
    char type[kNameBufferSize];
    // The printed type is discarded; only whether the host has one matters.
    return host::print_type(address, type, sizeof type, 0);
}

void FollowJumpThunks(uint32_t* address, int32_t* isCode) {
    host::segment_t* text = host::get_segm_by_name(".text");
    *isCode = InSegment(text, *address) ? 1 : 0;
    std::unordered_set<uint32_t> visited{*address};
    // ua_ana0 decodes into host::cmd, so the operands read below belong to the current address.
    while (*isCode && host::ua_ana0(*address) && IsThunkJumpType(host::cmd.itype)) {
        if (NameDecides(*address) && HostNameMarksFunction(*address)) return;
        const host::op_t& target = host::cmd.Operands[0];
        if (target.type == host::o_mem && !target.specflag1) {
            // An import slot: the callee is the imported routine.
            *address = target.addr;
            *isCode = 0;
            return;
        }
        // A target of any other type ends the walk, with the jump itself as the result.
        if (target.type != host::o_near && target.type != host::o_far) return;
        // A repeated target ends the walk at the current jump. For A jmp B and B jmp A, the walk
        // stops at B with isCode still 1.
        if (!visited.insert(target.addr).second) return;
        *address = target.addr;
        *isCode = InSegment(text, *address) ? 1 : 0;
    }
}
