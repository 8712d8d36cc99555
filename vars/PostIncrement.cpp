/*
 * Keeps one pending dereference, numbered from a counter that wraps within 24 bits. The next
 * register increment claims it when the register's single leaf text equals the dereference's leaf
 * text.
 */
#include "vars/PostIncrement.h"

#include "vars/Var.h"

namespace {

constexpr int32_t kSequenceMask = 0x00FFFFFF;

int32_t gSequenceCounter = 0;

Var& PendingDereference() {
    static Var pending;
    return pending;
}

}  // namespace

void NotePendingDereference(Var& operand) {
    if (!IsDereferenceCandidate(operand)) return;
    gSequenceCounter = (gSequenceCounter + 1) & kSequenceMask;
    operand.sequence = gSequenceCounter;
    PendingDereference().CopyFrom(operand);
}

bool PostIncrementHook(const Var& registerValue, int32_t* sequence) {
    Var& pending = PendingDereference();
    bool paired = pending.state != kVarEmpty && registerValue.IsSingle() &&
                  registerValue.LeafText(kOpNone) == pending.LeafText(kOpNone);
    if (paired) *sequence = pending.sequence;
    // The record is cleared even when unpaired, so only an increment seen right after a
    // dereference can pair with it.
    pending.Reset();
    return paired;
}

void ResetPostIncrement() {
    PendingDereference().Reset();
    gSequenceCounter = 0;
}
