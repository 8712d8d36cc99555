// The argument phrases of a call or a macro: their text in parentheses and
// the phrase slots applied to each of them.
#pragma once

#include <string>
#include <vector>

#include "cpp/vPhrase.h"

// "(" the arguments' texts separated by ", " ")".
std::string ArgumentListText(const std::vector<vPhrase*>& arguments);
void ReleaseArguments(std::vector<vPhrase*>& arguments);
// The OR of the arguments' answers.
int RefreshArguments(const std::vector<vPhrase*>& arguments);
void PrepareArguments(const std::vector<vPhrase*>& arguments);
int SimplifyThisArguments(const std::vector<vPhrase*>& arguments);
// The first argument that shows the variable; null in `found` when none does.
int FindVariableInArguments(const std::vector<vPhrase*>& arguments, const std::string& name, Var** found);
