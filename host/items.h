// Byte classes and items of the current database.
//
// Every byte of a segment is unknown, or belongs to an item: an instruction
// (code) or a data item of some width. The first byte of an item is its head,
// the others are its tail. The flags of a byte tell its class:
// `get_flags_ex(ea, 0) & MS_CLS` is FF_CODE (0x600) for an instruction head,
// FF_DATA (0x400) for a data head, FF_TAIL for the rest of an item and FF_UNK
// for an unknown byte. The low byte of the flags is the byte's value
// (FF_IVL set when it has one), and data heads carry their width code.
#pragma once

#include <cstdint>

namespace host {

constexpr uint32_t MS_VAL = 0x000000FF;
constexpr uint32_t FF_IVL = 0x00000100;
constexpr uint32_t MS_CLS = 0x00000600;
constexpr uint32_t FF_CODE = 0x00000600;
constexpr uint32_t FF_DATA = 0x00000400;
constexpr uint32_t FF_TAIL = 0x00000200;
constexpr uint32_t FF_UNK = 0x00000000;
constexpr uint32_t MS_DTYP = 0x0F000000;  // width code of a data head
constexpr int kDtypShift = 24;

constexpr bool isCode(uint32_t flags) { return (flags & MS_CLS) == FF_CODE; }
constexpr bool isData(uint32_t flags) { return (flags & MS_CLS) == FF_DATA; }
constexpr bool isTail(uint32_t flags) { return (flags & MS_CLS) == FF_TAIL; }
constexpr bool isUnknown(uint32_t flags) { return (flags & MS_CLS) == FF_UNK; }
constexpr bool isHead(uint32_t flags) { return (flags & FF_DATA) != 0; }
constexpr uint8_t get_data_dtyp(uint32_t flags) { return uint8_t((flags & MS_DTYP) >> kDtypShift); }

// Flags of a byte; 0 outside every segment. `how` is ignored.
uint32_t get_flags_ex(uint32_t ea, int how);

// Head of the item holding ea (ea itself for a head or an unknown byte).
uint32_t get_item_head(uint32_t ea);
// End (exclusive) of the item holding ea; ea + 1 for an unknown byte or an
// address outside every segment.
uint32_t get_item_end(uint32_t ea);
uint32_t get_item_size(uint32_t ea);
// The first item head after ea and below maxea, or BADADDR.
uint32_t next_head(uint32_t ea, uint32_t maxea);
// The last item head before ea and at or above minea, or BADADDR.
uint32_t prev_head(uint32_t ea, uint32_t minea);

// Makes an instruction at ea and leaves it decoded in `cmd`. Answers its
// length; 0 when no instruction decodes there or its bytes are not all
// unknown (an instruction already made at ea answers its length again).
int ua_code(uint32_t ea);
// Makes a data item of `size` bytes and width code `dtyp` at ea; false when
// the range leaves the segment or one of its bytes is not unknown.
bool do_data(uint32_t ea, uint32_t size, uint8_t dtyp);
// Makes the item holding ea unknown again. `flags` is accepted for the host's
// signature; every value undefines just that item. False outside every segment.
bool do_unknown(uint32_t ea, int flags);
// Makes every item that has a byte in [ea, ea + size) unknown.
bool do_unknown_range(uint32_t ea, uint32_t size, int flags);

}  // namespace host
