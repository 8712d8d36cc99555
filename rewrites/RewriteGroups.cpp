#include "rewrites/RewritePasses.h"

#include <vector>

#include "cpp/StatementList.h"
#include "rewrites/DeclarationRewrites.h"

namespace {

using Pass = bool (*)(RewriteFunction&);

// Every pass of a group runs, in order; the group changed something when
// any of them did.
bool RunGroup(RewriteFunction& function, const std::vector<Pass>& passes) {
    bool changed = false;
    for (Pass pass : passes) changed |= pass(function);
    return changed;
}

// The goto merges repeat until the "and" merge finds nothing. Each merge
// removes lines, so the line count bounds the rounds; the bound is checked
// rather than trusted, since the lines come from analysed code.
bool RunGotoMerges(RewriteFunction& function) {
    bool changed = false;
    size_t rounds = function.code.lines.size() + 1;
    for (size_t round = 0; round < rounds; ++round) {
        changed |= MergeGotoOr(function);
        if (!MergeGotoAnd(function)) break;
        changed = true;
    }
    return changed;
}

bool RunConditionGroup(RewriteFunction& function) {
    bool changed = RunGroup(function, {MergeNestedIfs, IfElseToBool, FoldBooleanChoices, FoldGuardedDelete, IfElseToTernary});
    changed |= RunGotoMerges(function);
    changed |= RefreshLines(function);
    if (function.returnsStructByValue) changed |= SimplifyReturn(function);
    return changed;
}

bool RunClassGroup(RewriteFunction& function) {
    if (function.isConstructor) return ConstructorInit(function);
    if (function.isDestructor) return DestructorCleanup(function);
    return false;
}

}  // namespace

void RunRewriteGroups(RewriteFunction& function, const std::function<void(const char* tag)>& changed) {
    SplitObjectLifetimeCalls(function.code);
    auto report = [&](bool groupChanged, const char* tag) {
        if (groupChanged && changed) changed(tag);
    };
    report(RunGroup(function, {RemoveStackFill, RemoveThisSelfAssign, RenameRegisterArgs, CompoundAssign,
                               FoldPostIncrement, SimplifyThisLines}),
           "c01");
    report(RunGroup(function, {FoldOperatorNew, StructCopy, LiftTempDestructor, FoldTempConstruction}), "c02");
    report(FoldTemporaries(function), "c03");
    report(RunConditionGroup(function), "c04");
    report(RunClassGroup(function), "c05");
}
