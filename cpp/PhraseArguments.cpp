/*
 * Applies one phrase operation to every argument of a call or macro: joining their text, releasing
 * them, or passing a refresh, prepare, simplify or search to each. The int-returning broadcasts OR
 * the arguments' answers, so any non-zero answer makes the result non-zero.
 */
#include "cpp/PhraseArguments.h"

std::string ArgumentListText(const std::vector<vPhrase*>& arguments) {
    std::string text(1, '(');
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ", ";
        text += arguments[i]->Text();
    }
    text += ')';
    return text;
}

void ReleaseArguments(std::vector<vPhrase*>& arguments) {
    // Each argument's reference is dropped and the vector is left empty.
    for (vPhrase* argument : arguments) argument->Release();
    arguments.clear();
}

int RefreshArguments(const std::vector<vPhrase*>& arguments) {
    int changed = 0;
    // Every argument is visited; the loop does not stop at the first change.
    for (vPhrase* argument : arguments) changed |= argument->Refresh();
    return changed;
}

void PrepareArguments(const std::vector<vPhrase*>& arguments) {
    for (vPhrase* argument : arguments) argument->Prepare();
}

int SimplifyThisArguments(const std::vector<vPhrase*>& arguments) {
    int changed = 0;
    for (vPhrase* argument : arguments) changed |= argument->SimplifyThis();
    return changed;
}

int FindVariableInArguments(const std::vector<vPhrase*>& arguments, const std::string& name, Var** found) {
    // The search stops at the first argument that finds the name, leaving `found` as that argument
    // set it.
    for (vPhrase* argument : arguments)
        if (argument->FindVariable(name, found)) return 1;
    *found = nullptr;
    return 0;
}
