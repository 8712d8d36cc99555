// Small builders shared by the statements: keyword and operator phrases, a
// variable printed in a type, and the hand-over of a finished line.
#pragma once

#include <cstdint>

#include "cpp/Phrases.h"
#include "cpp/vCppExp.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "vars/Var.h"

class StatementList;

// A keyword or unary operator ("if", "!", "return"): joins nothing.
inline vCppOperator* KeywordPhrase(int code) { return new vCppOperator(code, 0); }
// An operator between two operands (" = ", " == ", " && ").
inline vCppOperator* InfixPhrase(int code) { return new vCppOperator(code, 1); }

// A variable phrase of `var` printed in `hint` (empty: as it is).
inline void AppendVariable(vPhraseList& list, const Var& var, const TypeRef& hint = {}) {
    list.Append(new vCppVariable(var, hint));
}

// A new list holding further references to the phrases of `list`.
inline vPhraseList* CopyPhrases(const vPhraseList& list) { return static_cast<vPhraseList*>(list.Copy()); }

// Appends a line at `depth` over the statement's instruction range; the line
// takes over `phrases`.
void AppendStatementLine(StatementList& lines, const vCppExp& statement, int32_t depth, vPhraseList* phrases);

// A copy of the statement's Phrases goes to one line at the statement's depth
// (with ";" when `semicolon` is set); answers the line's list.
vPhraseList* EmitPhrases(StatementList& lines, vCppExp& statement, bool semicolon);
// The statement's Phrases become the keyword alone, emitted as one line.
void EmitKeywordLine(StatementList& lines, vCppExp& statement, int code, bool semicolon);

// "label_N" (or the label's name) and ":".
void AppendLabel(vPhraseList& list, int32_t number);

// The compound assignment (" += " ...) that an expression operator forms;
// kCppNone for operators that form none.
int CompoundAssignCode(int op);

// One pair of brackets encloses the whole list: it opens with a bracket
// group, closes with one, and the depth first returns to 0 at its end.
bool IsWrappedAsWhole(const vPhraseList& list);

// The conditions' text (BuildConditionPhrases) after what `out` holds.
void AppendConditions(vPhraseList& out, ConditionList& conditions, int32_t wrapSingle);
