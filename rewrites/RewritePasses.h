// The rewrite passes over a function's emitted lines and the groups the
// pipeline runs them in. Every pass answers whether it changed anything.
#pragma once

#include <cstdint>
#include <functional>

class StatementList;
struct CppName;

// What the passes know of the function besides its lines.
struct RewriteFunction {
    StatementList& code;
    CppName* prototype = nullptr;  // may be null
    // Argument indices passed in ecx and edx (-1 none, -2 the hidden
    // return-structure pointer).
    int32_t regArg1 = -1;
    int32_t regArg2 = -1;
};

// Group "c01".
bool RemoveStackFill(RewriteFunction& function);
bool RemoveThisSelfAssign(RewriteFunction& function);
bool RenameRegisterArgs(RewriteFunction& function);
bool CompoundAssign(RewriteFunction& function);
bool FoldPostIncrement(RewriteFunction& function);
bool SimplifyThisLines(RewriteFunction& function);

// Group "c02".
bool FoldOperatorNew(RewriteFunction& function);
bool LiftTempDestructor(RewriteFunction& function);
bool FoldTempConstruction(RewriteFunction& function);

// Runs the groups "c01" to "c05" in order; after a group in which a pass
// changed something, `changed` is called with the group's tag.
void RunRewriteGroups(RewriteFunction& function, const std::function<void(const char* tag)>& changed);
// The steps after the groups: the variable-argument macros and the final
// preparation of the lines.
void RunFinalRewrites(RewriteFunction& function);
