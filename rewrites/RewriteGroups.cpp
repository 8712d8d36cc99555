#include "rewrites/RewritePasses.h"

#include <vector>

namespace {

using Pass = bool (*)(RewriteFunction&);

// Every pass of a group runs, in order; the group changed something when
// any of them did.
bool RunGroup(RewriteFunction& function, const std::vector<Pass>& passes) {
    bool changed = false;
    for (Pass pass : passes) changed |= pass(function);
    return changed;
}

}  // namespace

void RunRewriteGroups(RewriteFunction& function, const std::function<void(const char* tag)>& changed) {
    struct Group {
        const char* tag;
        std::vector<Pass> passes;
    };
    const Group groups[] = {
        {"c01", {RemoveStackFill, RemoveThisSelfAssign, RenameRegisterArgs, CompoundAssign, FoldPostIncrement,
                 SimplifyThisLines}},
        // Structure copies done with memcpy are not rewritten yet.
        {"c02", {FoldOperatorNew, LiftTempDestructor, FoldTempConstruction}},
        // Stack temporaries folded into their readers; not rewritten yet.
        {"c03", {}},
        // Conditions, boolean and ?: assignments, guarded deletes; not
        // rewritten yet.
        {"c04", {}},
        // Constructor initialiser lists and destructor clean-up; not
        // rewritten yet.
        {"c05", {}},
    };
    for (const Group& group : groups)
        if (RunGroup(function, group.passes) && changed) changed(group.tag);
}

void RunFinalRewrites(RewriteFunction&) {
    // The variable-argument macros and the final preparation of the lines
    // come here once they are written.
}
