// Stack frames of the host's functions.
//
// A frame is a structure whose members are, from the lowest offset up: the
// saved frame pointer " s" (4 bytes, only when the function sets up `ebp`),
// the return address " r" (4 bytes), then the arguments "arg_0", "arg_4", ...
// The arguments come from the function's accesses to them: `[ebp+8+k]` with
// a frame pointer, `[esp+k]` corrected by the stack depth at the instruction
// without one; and from `retn N`, which covers N bytes of arguments. Every
// argument member spans whole 4-byte words (a `double` argument is one member
// of 8 bytes); words between accessed arguments are members of their own.
// Locals are not described.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/functions.h"

namespace host {

struct member_t {
    uint32_t id = 0;  // for get_member_name
    uint32_t soff = 0;  // first offset
    uint32_t eoff = 0;  // offset after the member
    std::string name;
};

struct struc_t {
    uint32_t id = 0;
    size_t memqty = 0;
    std::vector<member_t> members;  // by offset
    bool framePointer = false;
    uint32_t argumentBytes = 0;  // bytes of the argument members
};

// The frame of a function (computed on first use and again after its bounds
// change), or null for no function.
struc_t* get_frame(const func_t* function);

// The offset of the member with the highest offset, or BADADDR when none.
uint32_t get_struc_last_offset(const struc_t* frame);
// The offset of the member below `offset` (the one with the highest offset
// below it), or BADADDR.
uint32_t get_struc_prev_offset(const struc_t* frame, uint32_t offset);
// The member covering an offset, or null.
member_t* get_member(const struc_t* frame, uint32_t offset);
// The name of a member into `buffer`; answers its length, -1 for an unknown id.
long get_member_name(uint32_t memberId, char* buffer, size_t bufferSize);

}  // namespace host
