/*
 * Prints and maintains the variable phrase. Text caches its rendering in buffer. Before Prepare
 * has agreed the Var, Text renders an agreed copy, so the cast shown matches what Prepare later
 * puts in the prefix while var stays unchanged. Refresh, SimplifyThis and FindVariable clear the
 * buffer when something below may have changed. SimplifyThis and FindVariable also set stale,
 * which carries that change to the next Refresh.
 */
#include "cpp/vCppVariable.h"

#include "cpp/CastPhrases.h"
#include "cpp/vPhraseList.h"
#include "operands/TypeAgreement.h"

// Builds a chain element's list from its phraseSource on first request and keeps it in the
// element. The answer is null when the element has no list, or when its list is not a vPhraseList.
vPhraseList* PhraseListOf(Var& element) {
    // A call's value makes its list from the call statement when first asked.
    if (!element.phrase && element.phraseSource) element.phrase = element.phraseSource->MakePhraseList();
    return dynamic_cast<vPhraseList*>(element.phrase);
}

vCppVariable::vCppVariable(const Var& var, const TypeRef& typeHint)
    : vPhrase(kPhraseVariable), var(var), typeHint(typeHint) {}

vCppVariable::vCppVariable(const std::string& name, int32_t kind, const TypeRef& typeHint)
    : vPhrase(kPhraseVariable), var(name, kind), typeHint(typeHint) {}

vCppVariable::vCppVariable(int32_t constant, const TypeRef& typeHint)
    : vPhrase(kPhraseVariable), var(constant), typeHint(typeHint) {}

vCppVariable::~vCppVariable() { delete prefix; }

std::string vCppVariable::Text() {
    if (!buffer.empty()) return buffer;
    vPhraseList castPhrases;
    if (prefix) castPhrases.AppendAll(*prefix);
    const Var* shown = &var;
    Var agreedCopy;
    if (!agreed) {
        // Not prepared yet: show the Var as preparing it will make it.
        agreedCopy = var;
        operands::CastList cast;
        operands::AgreeType(agreedCopy, typeHint, cast);
        operands::RewriteDereference(agreedCopy, cast);
        AppendCastPhrases(cast, castPhrases);
        shown = &agreedCopy;
    }
    buffer = CastChainText(*shown, castPhrases.Count() ? castPhrases.Text() : std::string());
    return buffer;
}

void vCppVariable::ToVar(Var& target) { target.Substitute(var); }

int vCppVariable::Refresh() {
    // A change recorded by SimplifyThis or FindVariable counts once here and is then reset. Every
    // element of the chain, not only the head, refreshes its list.
    int changed = stale;
    stale = 0;
    if (prefix) changed |= prefix->RefreshAll();
    for (Var* element = &var; element; element = element->next)
        if (vPhraseList* list = PhraseListOf(*element)) changed |= list->RefreshAll();
    if (changed) buffer.clear();
    return changed;
}

int vCppVariable::SimplifyThis() {
    vPhraseList* list = PhraseListOf(var);
    if (var.kind != kVarPhraseSplit || !list) return 0;
    int changed = list->SimplifyConditional(var) ? 1 : 0;  // may replace the whole chain
    for (Var* element = var.next; element; element = element->next)
        if (vPhraseList* nested = PhraseListOf(*element)) changed |= nested->SimplifyThisAll();
    if (changed) {
        buffer.clear();
        stale = 1;
    }
    return changed;
}

int vCppVariable::FindVariable(const std::string& name, Var** found) {
    if (!var.FindVariable(name, found)) return 0;
    // The caller may edit what it found.
    buffer.clear();
    stale = 1;
    return 1;
}
