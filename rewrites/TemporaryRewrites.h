// Rewrites shared by the passes that fold the compiler's stack temporaries:
// writing a value into the place that read a temporary, the prefix of a
// temporary's assignment, a copy constructor around a value, and the
// increment that a temporary held the old value for.
#pragma once

#include <functional>
#include <string>

#include "rewrites/LineQueries.h"

class Var;
class vCppFunctionCall;
class vCppVariable;
class vPhrase;
class vPhraseList;

// Drops the cached text of every variable phrase on the list's top level,
// after one of them (or something inside it) was edited.
void MarkListStale(vPhraseList& phrases);


// Writes `value` into the element `target`: a single variable or call phrase
// by its own expression, several phrases as one element named "phrase"
// holding a copy of the list (substituted with the parentheses its
// neighbours need).
void SubstituteInto(vPhraseList& value, Var& target);

// `T(a)` as the first phrase, a constructor with one argument whose type is
// not basic, becomes `a`. Answers whether it changed.
bool CollapseCopy(vPhraseList& phrases, const std::string& objectClass = std::string());

// `__$VarN = ` and `__$VarN.` lose their first two phrases, and so does
// `__$VarStack->`. Answers whether it changed.
bool DropTempPrefix(vPhraseList& phrases);

// When `value` is a single variable y: the line after `from` and before
// `until` that increments or decrements y by one goes (`removing` is told
// first), and y takes the postfix "++" or "--". Only one: y holds one
// postfix, and a second increment must stay. The variable phrase of `value`
// is replaced by a copy, never edited, since phrases are shared between
// lists. Answers whether it folded.
bool PostIncrementFold(StatementList& code, LineIter from, vPhraseList& value, LineIter until,
                       const std::function<void(LineIter)>& removing);
