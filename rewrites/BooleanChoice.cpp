// `x = (c) ? 1 : 0` reads `x = c`, and `x = (c) ? 0 : 1` reads `x = c'` with
// the comparison c' inverted, when c is one comparison. The structuring
// already joins `if(c) x = 1; else x = 0;` into such a choice at the join
// point, so the boolean form comes from here rather than from the if-else
// pass. `return (c) ? 1 : 0;` folds the same way.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/ConditionRewrites.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "vars/Var.h"

namespace {

bool IsConstantPhrase(vPhrase* phrase, int32_t value) {
    if (phrase->kind != kPhraseVariable) return false;
    const Var& var = static_cast<vCppVariable*>(phrase)->var;
    return var.IsSingle() && var.IsConstant() && var.value == value && var.prefixOp == kOpNone &&
           var.postfixOp == kOpNone;
}

bool IsComparison(int code) {
    return code == kCppEqual || code == kCppNotEqual || (code >= kCppGreater && code <= kCppLessEqual);
}

vCppPunctuator* Bracket(vPhrase* phrase) {
    return phrase->kind == kPhrasePunctuator ? static_cast<vCppPunctuator*>(phrase) : nullptr;
}

// The phrases [first, last] are one bracketed comparison `(a op b)`: the
// opening group's first bracket closes only at `last`, and inside it one
// comparison operator stands at depth 1 (the operands are single
// variables or further bracket groups). Answers the operator's index.
int WrappedComparison(vPhraseList& phrases, int first, int last) {
    vCppPunctuator* open = Bracket(phrases.At(first));
    vCppPunctuator* close = Bracket(phrases.At(last));
    if (!open || !close || !open->IsOpening() || !close->IsClosing() || last - first < 4) return -1;
    int depth = 0;
    int comparison = -1;
    for (int i = first; i <= last; ++i) {
        vPhrase* phrase = phrases.At(i);
        if (vCppPunctuator* group = Bracket(phrase)) {
            depth += group->IsOpening() ? group->Count() : group->IsClosing() ? -group->Count() : 0;
            if (depth <= 0 && i != last) return -1;
            continue;
        }
        if (phrase->kind == kPhraseOperator && depth == 1) {
            if (!IsComparison(OperatorCode(phrase)) || comparison >= 0) return -1;
            comparison = i;
        } else if (phrase->kind != kPhraseVariable) {
            return -1;
        }
    }
    return depth == 0 ? comparison : -1;
}

// Phrases may be shared with the statement that emitted the line: a changed
// phrase is a new one in the old one's place.
void ReplacePhrase(vPhraseList& phrases, int index, vPhrase* replacement) {
    phrases.RemoveAt(index);
    if (replacement) phrases.InsertAt(index, replacement);
}

void DropOneBracket(vPhraseList& phrases, int index) {
    vCppPunctuator* group = Bracket(phrases.At(index));
    const int32_t count = group->count > 0 ? group->count - 1 : group->count + 1;
    const int32_t code = group->code;
    ReplacePhrase(phrases, index, count == 0 ? nullptr : new vCppPunctuator(code, count < 0 ? -count : count));
}

// The choice in phrases [first, end): `(c) ? k1 : k2`.
bool FoldChoiceFrom(vPhraseList& phrases, int first) {
    const int count = phrases.Count();
    if (count - first < 9) return false;
    if (OperatorCode(phrases.At(count - 4)) != kCppQuestion || OperatorCode(phrases.At(count - 2)) != kCppColon)
        return false;
    bool inverted;
    if (IsConstantPhrase(phrases.At(count - 3), 1) && IsConstantPhrase(phrases.At(count - 1), 0)) inverted = false;
    else if (IsConstantPhrase(phrases.At(count - 3), 0) && IsConstantPhrase(phrases.At(count - 1), 1)) inverted = true;
    else return false;
    const int last = count - 5;
    int comparison = WrappedComparison(phrases, first, last);
    if (comparison < 0) return false;
    if (inverted) {
        auto* op = static_cast<vCppOperator*>(phrases.At(comparison));
        ReplacePhrase(phrases, comparison, new vCppOperator(NegatedOperator(op->code), op->infix));
    }
    for (int i = 0; i < 4; ++i) phrases.RemoveAt(phrases.Count() - 1);
    DropOneBracket(phrases, last);
    DropOneBracket(phrases, first);
    return true;
}

// A line `x = choice;` or `return choice;`, the choice written out in the
// line or held by its one value (a folded temporary).
bool FoldChoice(vPhraseList& phrases) {
    if (phrases.Count() < 3) return false;
    const bool returns = OperatorCode(phrases.At(0)) == kCppReturn && phrases.At(1)->kind == kPhrasePunctuator;
    const bool assigns = phrases.At(0)->kind == kPhraseVariable && OperatorCode(phrases.At(1)) == kCppAssign;
    if (!returns && !assigns) return false;
    if (FoldChoiceFrom(phrases, 2)) return true;
    if (phrases.Count() != 3 || phrases.At(2)->kind != kPhraseVariable) return false;
    auto* value = static_cast<vCppVariable*>(phrases.At(2));
    vPhraseList* nested = value->var.IsSingle() ? PhraseListOf(value->var) : nullptr;
    if (!nested || !FoldChoiceFrom(*nested, 0)) return false;
    value->buffer.clear();
    value->stale = 1;
    return true;
}

}  // namespace

bool FoldBooleanChoices(RewriteFunction& function) {
    bool changed = false;
    for (StatementLine& line : function.code.lines)
        if (line.phrases && FoldChoice(*line.phrases)) changed = true;
    return changed;
}
