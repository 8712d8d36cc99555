// The shape queries the rewrite passes ask of a line, and the folding of a
// null-guarded pointer expression.
#include "cpp/Phrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"

namespace {

// True only for an operator phrase with exactly this code; any other kind is rejected before the
// cast.
bool IsOperator(const vPhrase* phrase, int code) {
    return phrase->kind == kPhraseOperator && static_cast<const vCppOperator*>(phrase)->code == code;
}

vCppVariable* AsVariable(vPhrase* phrase) {
    return phrase->kind == kPhraseVariable ? static_cast<vCppVariable*>(phrase) : nullptr;
}

}  // namespace

bool vPhraseList::HasOperator(int code) const {
    for (const vPhrase* phrase : phrases)
        if (IsOperator(phrase, code)) return true;
    return false;
}

// Matches a line whose first phrase is a goto operator and whose second is a label; labelNumber is
// written only when this returns true.
bool vPhraseList::IsGotoLabel(int32_t* labelNumber) const {
    if (Count() < 2 || !IsOperator(phrases[0], kCppGoto) || phrases[1]->kind != kPhraseLabel) return false;
    *labelNumber = static_cast<const vCppLabels*>(phrases[1])->number;
    return true;
}

bool vPhraseList::IsLabel(int32_t* labelNumber) const {
    if (phrases.empty() || phrases[0]->kind != kPhraseLabel) return false;
    *labelNumber = static_cast<const vCppLabels*>(phrases[0])->number;
    return true;
}

// Matches exactly three phrases: variable, assignment operator, variable. The out-pointers are set
// only on a match and point at phrases still held by this list.
bool vPhraseList::IsVarOpVar(vCppVariable** a, vCppVariable** b) const {
    if (Count() != 3 || !IsOperator(phrases[1], kCppAssign)) return false;
    vCppVariable* left = AsVariable(phrases[0]);
    vCppVariable* right = AsVariable(phrases[2]);
    if (!left || !right) return false;
    *a = left;
    *b = right;
    return true;
}

// Positions 1, 3 and 5 must hold variables A, B and C. The fold applies when A is "this" and B is
// "vftable", or when B's name starts with '(' and contains A's name (A "p", B "(p)" passes), and C
// is the single constant 0.
bool vPhraseList::SimplifyConditional(Var& var) {
    if (Count() != 6) return false;
    vCppVariable* a = AsVariable(phrases[1]);
    vCppVariable* b = AsVariable(phrases[3]);
    vCppVariable* c = AsVariable(phrases[5]);
    if (!a || !b || !c) return false;
    const std::string& aName = a->var.name;
    const std::string& bName = b->var.name;
    bool throughVftable = aName == "this" && bName == "vftable";
    bool throughBase = !aName.empty() && !bName.empty() && bName.front() == '(' &&
                       bName.find(aName) != std::string::npos;
    if (!throughVftable && !throughBase) return false;
    if (!c->var.IsSingle() || !c->var.IsConstant() || c->var.value != 0) return false;

    // A is copied aside first: giving `var` new content may destroy this list
    // (it is usually `var`'s own) and A with it.
    Var folded(a->var);
    folded.kind = var.kind;
    // Must be read before the assignment, since afterwards this list may already be gone.
    bool owned = var.phrase == this;
    var = std::move(folded);
    // When var held this list, var's assignment disposed of it; otherwise nothing else frees it,
    // so it is deleted here.
    if (!owned) delete this;
    return true;
}
