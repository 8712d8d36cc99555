/*
 * Records the cross-references that decoded instructions make, in a table keyed by target address,
 * and lets xrefblk_t walk the references to one target. AddReferencesFrom adds code references for
 * near calls, jumps and jump-table cases. It adds data references for memory and displacement
 * operands inside a segment and for immediates that are in-image addresses. Load reads a target's
 * sorted list by index. The table is global and lasts until ClearReferences.
 */
#include "standin/xrefs.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/segment.h"
#include "standin/code_flow.h"
#include "standin/itype.h"

namespace host {
namespace {

struct Reference {
    uint32_t from;
    uint8_t type;
    bool iscode;
};

// References by target: code references first, then data references, each
// group in order of source address.
using ReferenceList = std::vector<Reference>;

std::unordered_map<uint32_t, ReferenceList>& Table() {
    static std::unordered_map<uint32_t, ReferenceList> table;
    return table;
}

bool OrderedBefore(const Reference& a, const Reference& b) {
    // Code references sort before data references, and within each kind by source address.
    if (a.iscode != b.iscode) return a.iscode;
    return a.from < b.from;
}

void Add(uint32_t from, uint32_t to, uint8_t type, bool iscode) {
    ReferenceList& list = Table()[to];
    Reference ref{from, type, iscode};
    auto at = std::lower_bound(list.begin(), list.end(), ref, OrderedBefore);
    // lower_bound lands on any entry with the same source and kind, so a second reference of that
    // kind from the same instruction is dropped even when its type differs.
    if (at != list.end() && at->from == from && at->iscode == iscode) return;  // one per source and kind
    list.insert(at, ref);
}

// Instructions that write their first operand; a memory first operand of these gets a write
// reference.
bool Writes(uint16_t itype) {
    switch (itype) {
        case I_mov: case I_pop: case I_inc: case I_dec: case I_add: case I_sub: case I_and: case I_or:
        case I_xor: case I_not: case I_neg: case I_adc: case I_sbb: case I_shl: case I_shr: case I_sar:
        case I_fst: case I_fstp: case I_fist: case I_fistp: case I_movs: case I_stos:
            return true;
        default:
            return false;
    }
}

// Only addresses inside some segment count, so immediates that are plain numbers make no
// reference.
bool InImage(uint32_t address) { return getseg(address) != nullptr; }

}  // namespace

void AddReferencesFrom(const insn_t& insn) {
    const op_t& target = insn.Operands[0];
    const bool isCall = insn.itype == I_call;
    // An operand-0 near target counts for calls, jumps and itypes from kFirstOwnItype up; a call
    // gives fl_CN, the others fl_JN.
    if (target.type == o_near && (isCall || IsJumpItype(insn.itype) || insn.itype >= kFirstOwnItype))
        Add(insn.ea, target.addr, isCall ? fl_CN : fl_JN, true);
    if (insn.itype == I_jmpni) {
        // An indirect jump adds one jump reference for each case target of its known jump table;
        // repeated targets collapse in Add.
        if (const auto* cases = JumpTableTargets(insn.ea))
            for (uint32_t caseTarget : *cases) Add(insn.ea, caseTarget, fl_JN, true);
    }
    for (int i = 0; i < kMaxOperands; ++i) {
        const op_t& op = insn.Operands[i];
        if (op.type == o_mem || op.type == o_displ) {
            if (!InImage(op.addr)) continue;
            // lea gives an offset reference. Otherwise operand 0 of a writing instruction is a
            // write and every other memory operand a read, so mov [x], eax writes x and mov eax,
            // [x] reads it.
            uint8_t type = insn.itype == I_lea ? dr_O : (i == 0 && Writes(insn.itype) ? dr_W : dr_R);
            Add(insn.ea, op.addr, type, false);
        } else if (op.type == o_imm && InImage(op.value)) {
            Add(insn.ea, op.value, dr_O, false);
        }
    }
}

void ClearReferences() { Table().clear(); }

bool xrefblk_t::first_to(uint32_t target, int flags) {
    to = target;
    flags_ = flags;
    index_ = 0;
    return Load();
}

bool xrefblk_t::next_to() {
    ++index_;
    return Load();
}

// Fills the record from the index_-th reference that the flags let through.
bool xrefblk_t::Load() {
    auto it = Table().find(to);
    if (it == Table().end()) return false;
    const ReferenceList& list = it->second;
    if (flags_ & XREF_DATA) {
        // Data references follow the code references; skip those.
        while (index_ < list.size() && list[index_].iscode) ++index_;
    }
    if (index_ >= list.size()) return false;
    const Reference& ref = list[index_];
    from = ref.from;
    iscode = ref.iscode;
    type = ref.type;
    // Every stored reference is reported as not made by the user.
    user = false;
    return true;
}

}  // namespace host
