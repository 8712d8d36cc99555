// The rewrite passes over a function's emitted lines and the groups the
// pipeline runs them in. Every pass answers whether it changed anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class StatementList;
class Var;
struct CppName;

// A declared local of the function's variable table: the mention its
// declaration is placed for, and the instruction index its scope starts at
// (0: the whole function).
struct RewriteVariable {
    Var* var = nullptr;
    int32_t scopeFirst = 0;
    int32_t scopeLast = -1;
};

// What the passes know of the function besides its lines.
struct RewriteFunction {
    explicit RewriteFunction(StatementList& lines) : code(lines) {}

    StatementList& code;
    CppName* prototype = nullptr;  // may be null
    // Argument indices passed in ecx and edx (-1 none, -2 the hidden
    // return-structure pointer).
    int32_t regArg1 = -1;
    int32_t regArg2 = -1;
    // Read from the prototype by the pipeline.
    bool returnsStructByValue = false;
    bool isConstructor = false;
    bool isDestructor = false;
    // The locals to declare, in table order.
    std::vector<RewriteVariable> variables;
    // Set by the pipeline when the function must be decompiled afresh; the
    // final preparation stops then.
    const bool* boundsChanged = nullptr;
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
bool StructCopy(RewriteFunction& function);
bool LiftTempDestructor(RewriteFunction& function);
bool FoldTempConstruction(RewriteFunction& function);

// Group "c03".
bool FoldTemporaries(RewriteFunction& function);

// Group "c04".
bool MergeNestedIfs(RewriteFunction& function);
bool IfElseToBool(RewriteFunction& function);
// `x = (c) ? 1 : 0` and `x = (c) ? 0 : 1` on a comparison c.
bool FoldBooleanChoices(RewriteFunction& function);
bool FoldGuardedDelete(RewriteFunction& function);
bool IfElseToTernary(RewriteFunction& function);
bool MergeGotoOr(RewriteFunction& function);
bool MergeGotoAnd(RewriteFunction& function);
bool RefreshLines(RewriteFunction& function);
bool SimplifyReturn(RewriteFunction& function);

// Group "c05".
bool ConstructorInit(RewriteFunction& function);
bool DestructorCleanup(RewriteFunction& function);

// The steps after the groups.
bool PlaceDeclarations(RewriteFunction& function, const RewriteVariable& variable);
bool RemoveArgDestructors(RewriteFunction& function, const std::string& argument);
bool VarArgMacros(RewriteFunction& function);
bool PrepareLines(RewriteFunction& function);

// Runs the groups "c01" to "c05" in order; after a group in which a pass
// changed something, `changed` is called with the group's tag.
void RunRewriteGroups(RewriteFunction& function, const std::function<void(const char* tag)>& changed);
// The steps after the groups: declarations, the destructor calls on
// by-value arguments, the variable-argument macros and the final
// preparation of the lines.
void RunFinalRewrites(RewriteFunction& function);
