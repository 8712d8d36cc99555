/*
 * Forwards the class-name query and the empty-type report to hooks installed elsewhere; an unset
 * hook gives an empty name or does nothing.
 */
#include "names/CurrentFunction.h"

namespace names {

CurrentFunctionHooks gCurrentFunctionHooks;

std::string CurrentFunctionClassName() {
    return gCurrentFunctionHooks.className ? gCurrentFunctionHooks.className() : std::string();
}

void ReportEmptyType(const std::string& typeName, bool fail) {
    if (gCurrentFunctionHooks.reportEmptyType) gCurrentFunctionHooks.reportEmptyType(typeName, fail);
}

}  // namespace names
