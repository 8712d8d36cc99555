// Pairing a dereference with the pointer increment that follows it (`*p`
// then `p + 1`), so that the rewrite passes can print `*p++`.
#pragma once

#include <cstdint>

class Var;

// Called by operand resolution, while the current function compiles, for a
// finished register-indirect or displaced operand: a dereference candidate
// (`p[0]`) gets the next sequence number (kept below 2^24) and a copy of it
// becomes the one pending dereference.
void NotePendingDereference(Var& operand);

// Called by the tracer for an addition or subtraction of 1 on a register in
// the compile phase, with the register's value: true (and the pending
// sequence number) when the value is the single leaf the pending dereference
// goes through; the caller then records the sequence and the length of the
// function's pending statements. The pending record is cleared in any case.
bool PostIncrementHook(const Var& registerValue, int32_t* sequence);

// Forgets the pending dereference and restarts the sequence numbers.
void ResetPostIncrement();
