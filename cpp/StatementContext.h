// What statements and phrases need of the function being compiled: its name
// record (class, return type, whether it is the callee) and whether it has
// been marked for a fresh start. The function object lives in a higher
// layer, which installs the hooks.
#pragma once

struct CppName;

struct StatementHooks {
    // The name record of the function being compiled, or null.
    CppName* (*currentPrototype)() = nullptr;
    // The function was marked for a fresh start after its bounds were corrected.
    bool (*freshStart)() = nullptr;
};
extern StatementHooks gStatementHooks;

CppName* CurrentPrototype();
bool CurrentFreshStart();
