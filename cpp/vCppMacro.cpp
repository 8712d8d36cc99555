#include "cpp/Phrases.h"

vCppMacro::~vCppMacro() {
    for (vPhrase* argument : arguments) argument->Release();
}

std::string vCppMacro::Text() {
    std::string text = name + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ", ";
        text += arguments[i]->Text();
    }
    return text + ")";
}

int vCppMacro::Refresh() {
    int changed = 0;
    for (vPhrase* argument : arguments) changed |= argument->Refresh();
    return changed;
}

int vCppMacro::Prepare() {
    for (vPhrase* argument : arguments) argument->Prepare();
    return 0;
}

int vCppMacro::SimplifyThis() {
    int changed = 0;
    for (vPhrase* argument : arguments) changed |= argument->SimplifyThis();
    return changed;
}

int vCppMacro::FindVariable(const std::string& variableName, Var** found) {
    for (vPhrase* argument : arguments)
        if (argument->FindVariable(variableName, found)) return 1;
    *found = nullptr;
    return 0;
}
