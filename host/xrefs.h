// Cross-references of the host's database: for an address, the
// instructions that refer to it. Code references come from calls and jumps
// (a switch's indirect jump refers to each of its case targets); data
// references from memory operands and from immediates that are addresses of
// the image. `xrefblk_t` lists the code references first, then the data
// references, each in order of source address.
#pragma once

#include <cstdint>

#include "host/insn.h"

namespace host {

// Reference types: code (call or jump, near or far) and data (offset taken,
// written, read).
enum : uint8_t {
    fl_U = 0,
    fl_CF = 16,
    fl_CN = 17,
    fl_JF = 18,
    fl_JN = 19,
    dr_O = 1,
    dr_W = 2,
    dr_R = 3,
};

// Flags of first_to: every reference, references other than ordinary flow
// (the stand-in records no ordinary flow, so this is the same), data only.
constexpr int XREF_ALL = 0;
constexpr int XREF_FAR = 1;
constexpr int XREF_DATA = 2;

struct xrefblk_t {
    uint32_t from = 0;
    uint32_t to = 0;
    bool iscode = false;
    uint8_t type = fl_U;
    bool user = false;

    // The first reference to `to`; false when there is none.
    bool first_to(uint32_t target, int flags);
    // The next one; false after the last.
    bool next_to();

private:
    bool Load();
    int flags_ = XREF_ALL;
    uint32_t index_ = 0;
};

inline bool xrefblk_t_first_to(xrefblk_t* block, uint32_t to, int flags) { return block->first_to(to, flags); }
inline bool xrefblk_t_next_to(xrefblk_t* block) { return block->next_to(); }

}  // namespace host
