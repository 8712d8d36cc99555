// Conditions: one comparison (or zero test) of an `if`, a loop or a ?:, and
// the joined, bracketed text of a compound's conditions.
#include <string>

#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppExp.h"
#include "symbols/vSymType.h"

namespace {

// Any relation outside these six maps to the bare truth test kCppTruth.
int RelationOperator(int32_t relation) {
    switch (relation) {
        case kRelEqual: return kCppEqual;
        case kRelNotEqual: return kCppNotEqual;
        case kRelGreater: return kCppGreater;
        case kRelLess: return kCppLess;
        case kRelGreaterEqual: return kCppGreaterEqual;
        case kRelLessEqual: return kCppLessEqual;
        default: return kCppTruth;
    }
}

// An empty value counts as zero, so a missing right side makes a zero test. Otherwise only a
// single constant 0 with no prefix or postfix operator qualifies.
bool IsZero(const Var& value) {
    if (value.state == kVarEmpty) return true;
    return value.IsSingle() && value.IsConstant() && value.value == 0 && value.prefixOp == kOpNone &&
           value.postfixOp == kOpNone;
}

bool IsPointerTyped(const Var& value) { return value.Type() && value.Type()->IsPointer(); }

// A leaf that prints the assignment's phrases in brackets: `(x = f())`.
Var AssignmentValue(vCppAssign& assignment) {
    // The assignment's phrases are built first, so the copy below holds its current text.
    assignment.BuildPhrases(0);
    Var value("phrase", kVarName);
    value.typeRef = assignment.Pair.target.typeRef;
    value.state = kVarSet;
    // The bracketing is done on a copy, so the assignment's own list stays unbracketed.
    VarPhraseList* list = assignment.Phrases->Copy();
    list->Wrap();
    value.phrase = list;
    return value;
}

// `side` is the assignment's target itself.
bool IsTarget(const Var& side, const Var& target) {
    // Besides full equality, two single variables with the same non-empty name count as the same
    // target, such as two reads of `x`.
    if (side.Equals(target)) return true;
    return side.IsSingle() && target.IsSingle() && !side.name.empty() && side.name == target.name;
}

// One side of a comparison, bracketed when an operator lies outside all of
// its brackets.
void AppendOperand(vPhraseList& out, const Var& side, const TypeRef& hint = {}) {
    vPhraseList operand;
    AppendVariable(operand, side, hint);
    operand.WrapIfTopLevel();
    out.AppendAll(operand);
}

}  // namespace

vCppCondition::vCppCondition(int32_t relation, const Var& left, const Var& right)
    : vCppExp(kStmtCondition), Relation(relation), Left(left), Right(right) {}

// The condition owns its embedded assignment and deletes it with itself.
vCppCondition::~vCppCondition() { delete Embedded; }

void vCppCondition::Emit(StatementList&) { BuildOwnPhrases(); }

void vCppCondition::BuildOwnPhrases() {
    // The phrases are rebuilt from scratch on copies of Left and Right, so substituting the
    // assignment below never changes the stored sides.
    Phrases->Clear();
    Var left = Left;
    Var right = Right;
    if (Embedded) {
        const Var& target = Embedded->Pair.target;
        // When a side is the target itself, that whole side becomes the bracketed assignment: `(x
        // = f()) == 0`.
        if (IsTarget(left, target)) {
            left = AssignmentValue(*Embedded);
        } else if (IsTarget(right, target)) {
            right = AssignmentValue(*Embedded);
        } else {
            // The assignment replaces its target where a side uses it.
            Var* found = nullptr;
            // Only the first side that shows the name gets the substitution, with the left side
            // searched first. A hit that leaves `found` null changes nothing.
            if (!target.name.empty() && (left.FindVariable(target.name, &found) || right.FindVariable(target.name, &found)) &&
                found)
                found->Substitute(AssignmentValue(*Embedded));
        }
    }

    // For a zero test on a non-pointer, `x == 0` prints as `!x`, and `x != 0` prints as the truth
    // keyword followed by x. With an embedded assignment, or any other relation, the 0 stays
    // explicit and the whole comparison is bracketed.
    if (IsZero(right) && !IsPointerTyped(left)) {
        if (Relation == kRelEqual && !Embedded) {
            Phrases->Append(KeywordPhrase(kCppLogicalNot));
            AppendOperand(*Phrases, left);
        } else if (Relation == kRelNotEqual && !Embedded) {
            Phrases->Append(KeywordPhrase(kCppTruth));
            AppendVariable(*Phrases, left);
        } else {
            AppendOperand(*Phrases, left);
            Phrases->Append(InfixPhrase(RelationOperator(Relation)));
            // Var(0) prints the literal 0 even when the right side was empty.
            AppendVariable(*Phrases, Var(0));
            Phrases->Wrap();
        }
        return;
    }
    // An empty right side reaches this point only when the left side is pointer-typed; here it
    // prints as 0.
    if (right.state == kVarEmpty) right.SetConstant(0);
    AppendOperand(*Phrases, left);
    Phrases->Append(InfixPhrase(RelationOperator(Relation)));
    // The right side prints in the left side's type.
    AppendOperand(*Phrases, right, left.typeRef);
    Phrases->Wrap();
}

void BuildConditionPhrases(vPhraseList& out, ConditionList& conditions, int32_t wrapSingle) {
    size_t n = conditions.size();
    // Several conditions share one outer pair of brackets, which is closed after the loop.
    if (n > 1) out.OpenBrackets(1);
    bool singleWrap = false;
    for (size_t i = 0; i < n; ++i) {
        vCppCondition& condition = *conditions[i];
        condition.BuildOwnPhrases();
        vPhraseList& phrases = *condition.Phrases;
        // Each condition after the first is joined by its own Logic: && for kLogicAnd, || for any
        // other value.
        if (i > 0) out.Append(InfixPhrase(condition.Logic == kLogicAnd ? kCppLogicalAnd : kCppLogicalOr));
        // When wrapSingle is 0, as `if` and `while` pass, a lone unbracketed condition gets its
        // brackets from `out`. The ?: passes 1, so its single condition is bracketed only when an
        // operator lies at top level.
        if (n == 1 && !phrases.IsWrapped() && wrapSingle == 0) {
            out.OpenBrackets(1);
            singleWrap = true;
        }
        // Otherwise each condition is bracketed when an operator lies outside its brackets, so &&
        // and || never join unbracketed operators.
        if (!singleWrap) phrases.WrapIfTopLevel();
        // The condition's bracket marks add closing groups to its phrases, or failing that opening
        // groups; closing wins when both are set.
        if (int closing = condition.Bracket.Closing()) phrases.CloseBrackets(closing);
        else if (int opening = condition.Bracket.Opening()) phrases.OpenBrackets(opening);
        out.AppendAll(phrases);
    }
    if (n > 1 || singleWrap) out.CloseBrackets(1);
}

// --- ?: ---------------------------------------------------------------------

vCppIfAssign::vCppIfAssign() : vCppExp(kStmtIfAssign) {}

void vCppIfAssign::AppendChoice(vPhraseList& out) {
    // With a destination, both choices print in the destination's type. The bare value form prints
    // them as they are.
    bool typed = Destination.state != kVarEmpty;
    AppendConditions(out, Conditions, 1);
    out.Append(InfixPhrase(kCppQuestion));
    AppendVariable(out, First, typed ? Destination.typeRef : TypeRef{});
    out.Append(InfixPhrase(kCppColon));
    AppendVariable(out, Second, typed ? Destination.typeRef : TypeRef{});
}

void vCppIfAssign::BuildPhrases(int32_t) {
    Phrases->Clear();
    if (Destination.state != kVarEmpty) {
        AppendVariable(*Phrases, Destination);
        Phrases->Append(InfixPhrase(kCppAssign));
    }
    AppendChoice(*Phrases);
}

void vCppIfAssign::Emit(StatementList& lines) {
    BuildPhrases(0);
    EmitPhrases(lines, *this, true);
}

// The value form leaves out the destination and `=`, so it can sit inside another expression.
VarPhraseList* vCppIfAssign::MakePhraseList() {
    auto* list = new vPhraseList;
    AppendChoice(*list);
    return list;
}

void AppendConditions(vPhraseList& out, ConditionList& conditions, int32_t wrapSingle) {
    vPhraseList text;
    BuildConditionPhrases(text, conditions, wrapSingle);
    out.AppendAll(text);
}

// For example, `(a) && (b)` returns to depth 0 before its end, so it is not wrapped as a whole,
// while `((a) && (b))` is.
bool IsWrappedAsWhole(const vPhraseList& list) {
    int n = list.Count();
    // Fewer than two phrases cannot hold both an opening group and a closing group.
    if (n < 2 || !list.IsWrapped()) return false;
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        vPhrase* phrase = list.At(i);
        if (phrase->kind == kPhrasePunctuator) {
            auto* group = static_cast<vCppPunctuator*>(phrase);
            if (group->IsOpening()) depth += group->Count();
            else if (group->IsClosing()) depth -= group->Count();
        }
        // If the depth reaches 0 before the last phrase, the first bracket closed early.
        if (depth <= 0 && i < n - 1) return false;
    }
    return true;
}
