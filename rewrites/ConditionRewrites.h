// Rewrites of an `if` line's condition that the condition passes share:
// joining two conditions with && or ||, and turning a condition into the
// value of an assignment or a ?: expression.
#pragma once

#include <cstdint>

#include "rewrites/LineQueries.h"

class vCppVariable;
class vPhraseList;

// Which of the two conditions MergeConditions negates.
enum class NegateSide { kNone, kFirst, kSecond };

// The operator code of the opposite condition: && and ||, == and !=, "!"
// and the plain truth value, > and <=, >= and <; any other code itself.
int NegatedOperator(int code);

// Every operator phrase of the list takes its opposite: && and ||, == and !=,
// "!" and the plain truth value, > and <=, >= and <. Other phrases stay.
void NegateCondition(vPhraseList& condition);

// `first` and `second` are `if` lines. `first` becomes
// `if(first join second)` with each side bracketed unless its own top-level
// operator is the joining one; the caller removes the `second` line.
void MergeConditions(vPhraseList& first, vPhraseList& second, bool joinOr, NegateSide negate);

// The `if` line becomes `target = condition` (`negate`: the condition
// negated; `wrap`: bracketed when an operator lies at its top level).
void ConditionToAssignment(vPhraseList& ifLine, vCppVariable& target, bool wrap, bool negate);

// When the phrases from `from` on are a plain truth value alone (`a`), it
// becomes the comparison `a != 0`, which is 0 or 1 as a boolean assignment
// needs.
void CompareTruthWithZero(vPhraseList& list, int from);

// The `if` line becomes `target = (condition) ? a : b`.
void ConditionToTernary(vPhraseList& ifLine, vCppVariable& target, vCppVariable& a, vCppVariable& b);

// Whether `line` holds a phrase list that carries the operator `code`.
bool LineHas(LineList& lines, LineIter line, int code);

// Label lines print at the left margin with depth -1, so that a block walk
// passes over them; where several labels stand together, any of them marks
// the same place.
// The line of `label` among the label lines that stand together from `from`
// on; lines.end() when none.
LineIter LabelFrom(LineList& lines, LineIter from, int32_t label);
// The same among the label lines that stand together right before `end`
// (lines.end(): the last lines), not reaching back to `stop`.
LineIter LabelBefore(LineList& lines, LineIter end, LineIter stop, int32_t label);

// Removes the label line that a merge made unreachable from `goto` (the
// goto line itself is still in the list, `except`). The line stays when
// another goto still jumps to the label.
void RemoveMergedLabel(StatementList& code, LineIter labelLine, int32_t label, LineIter except);
