#include "rewrites/RewritePasses.h"

bool PlaceDeclarations(RewriteFunction&, const RewriteVariable&) { return false; }
bool RemoveArgDestructors(RewriteFunction&, const std::string&) { return false; }
bool VarArgMacros(RewriteFunction&) { return false; }
bool PrepareLines(RewriteFunction&) { return false; }

void RunFinalRewrites(RewriteFunction&) {
    // The declarations, argument destructors, variable-argument macros and
    // the final preparation of the lines come here once they are written.
}
