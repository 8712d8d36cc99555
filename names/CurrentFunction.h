// What the record builder needs from the function being decompiled: its
// class name, and the problem it records when a type had to be created empty.
// The function object lives in a higher layer, which installs the hooks.
#pragma once

#include <string>

namespace names {

struct CurrentFunctionHooks {
    // The class name of the function being decompiled (empty without one).
    std::string (*className)() = nullptr;
    // Records a problem of kind 1 (a type created empty) naming the type for
    // the function being decompiled; with `fail` its `failed` flag is set.
    void (*reportEmptyType)(const std::string& typeName, bool fail) = nullptr;
};
extern CurrentFunctionHooks gCurrentFunctionHooks;

// The class name of the function being decompiled (empty without one).
std::string CurrentFunctionClassName();
// Records a problem of kind 1 (a type created empty) naming the type for the
// function being decompiled; with `fail` its `failed` flag is set as well.
void ReportEmptyType(const std::string& typeName, bool fail);

}  // namespace names
