/*
 * Prints a label's name, or `label_` and its number when unnamed.
 */
#include "cpp/Phrases.h"

std::string vCppLabels::Text() { return name.empty() ? "label_" + std::to_string(number) : name; }
