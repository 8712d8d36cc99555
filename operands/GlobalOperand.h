// Globals of the analysed program as operands: the name record of an
// address, the leaf that names the global, and the walk from the global's
// start to an offset inside it (array elements and structure members),
// also when a register indexes it.
#pragma once

#include <cstdint>

#include "vars/Var.h"

struct CppName;

namespace operands {

// The record of the global at `address` when the address names it: the start
// of its symbol, or a place inside a datum of known size. Null otherwise
// (inside a function, beyond a datum, or no record).
CppName* GlobalAt(uint32_t address);

// `target` becomes the leaf naming the global: the unqualified name inside a
// method of the global's class (or of a class derived from it), else the
// full name; `entity` the record, the type its symbol's with the symbol as
// owner and the byte offset of `address` in it as index.
void NameGlobal(Var& target, CppName& record, uint32_t address);

// Walks the chain (a datum of its type) `offset` bytes into it: array
// elements as "[k]" while an offset is left, then the member of a structure
// at the offset left, joined by ".". With `fitWidth` the walk goes on at
// offset 0 while the datum is an array or structure of another size than
// `width` bytes (its element zero or first member). False when a structure
// had no member there (a synthetic "s" member stands in).
bool DescendToOffset(Var& target, int64_t offset, int32_t width, bool fitWidth);

// The datum `target` designates (through `accessor`: "." for the datum
// itself, "->" for a pointer to it), of type `type`, indexed at byte `offset`
// by the register value `index` with the SIB `scale`: in a structure the
// member path to the array at the offset, then the index with the constant
// element number the offset adds, and the member of the element the offset
// reaches. The access is `width` bytes wide.
void IndexAt(Var& target, int accessor, vSymType* type, const Var& index, int32_t scale, int64_t offset,
             int32_t width);

}  // namespace operands
