// Shift-and-mask idioms become bit-field members: a masked (and shifted)
// structure member reads as the bit field the mask selects, a sign-extending
// shift pair as a signed bit field, and an assignment that sets or clears
// bits of a member as an assignment of 1 or 0 to the bit field.
#pragma once

#include <cstdint>
#include <string>

#include "vars/Var.h"

class vSymType;
class vSymTypeUDT;

namespace operands {

struct BitFieldMember {
    std::string path;  // member path from the owner structure ("flags.ready")
    vSymType* type = nullptr;
};

// The data member of `udt` at bit `position` that is `width` bits long,
// looked for in the bases and in the structure and union members that cover
// the position.
bool FindBitField(vSymTypeUDT* udt, int64_t position, int32_t width, BitFieldMember* found);

// `target & mask` where the mask is a run of one-bits from bit 0 and the
// target a structure member, possibly shifted right by a constant: the bit
// field of those bits. The target takes the field's name and type (kind -9
// with the shift and mask when the field does not start the member) and loses
// the shift. False (nothing changed) when there is no such field.
bool RewriteMaskedBitField(Var& target, uint32_t mask);

// `target >> shift` (arithmetic) where the target is a structure member
// shifted left by a constant: the signed bit field those shifts extract.
bool RewriteSignExtendedBitField(Var& target, int32_t shift);

// The bit field whose bits `target | mask` sets (the lowest run of one-bits
// of the mask), for an assignment to it.
bool FindOrBitField(const Var& target, uint32_t mask, BitFieldMember* found);

// The assignment `target = value` where the value is `x & m` (clearing the
// bits of ~m) or `x | m` (setting the bits of m) and the bits are exactly one
// bit field of the member the target designates: the target becomes the bit
// field and the value the constant 0, or the field's all-ones value (1 for a
// one-bit field). False (nothing changed) otherwise.
bool RewriteBitFieldAssignment(Var& target, Var& value);

}  // namespace operands
