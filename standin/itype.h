// Instruction kinds by spelling and by the decoder library's mnemonic number.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/itype.h"

namespace host {

// The kind of an instruction spelling (any case): "je" gives I_jz, "ret"
// I_retn, "stosd" I_stos, "cmove" the kind of "cmovz". A spelling alone
// cannot tell the string "movsd"/"cmpsd" from the SSE instructions of the
// same name, nor an indirect "jmp"/"call" from a direct one; it answers the
// SSE kind and I_jmp/I_call. I_null for an unknown spelling.
uint16_t CanonicalItype(std::string_view spelling);

// The kind of a mnemonic number of the decoder library (before the operand
// checks that tell indirect and far branches and the string forms apart).
uint16_t ItypeForDecoderMnemonic(int mnemonic);

}  // namespace host
