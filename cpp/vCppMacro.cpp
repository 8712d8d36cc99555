/*
 * Prints a macro as its name followed by its argument list. Each other phrase operation is
 * forwarded to the shared argument helpers, and Prepare always answers 0.
 */
#include "cpp/Phrases.h"

#include "cpp/PhraseArguments.h"

vCppMacro::~vCppMacro() { ReleaseArguments(arguments); }

std::string vCppMacro::Text() { return name + ArgumentListText(arguments); }

int vCppMacro::Refresh() { return RefreshArguments(arguments); }

int vCppMacro::Prepare() {
    PrepareArguments(arguments);
    return 0;
}

int vCppMacro::SimplifyThis() { return SimplifyThisArguments(arguments); }

int vCppMacro::FindVariable(const std::string& variableName, Var** found) {
    return FindVariableInArguments(arguments, variableName, found);
}
