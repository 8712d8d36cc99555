#include "rewrites/RewritePasses.h"

bool MergeNestedIfs(RewriteFunction&) { return false; }
bool IfElseToBool(RewriteFunction&) { return false; }
bool FoldGuardedDelete(RewriteFunction&) { return false; }
bool IfElseToTernary(RewriteFunction&) { return false; }
bool MergeGotoOr(RewriteFunction&) { return false; }
bool MergeGotoAnd(RewriteFunction&) { return false; }
bool RefreshLines(RewriteFunction&) { return false; }
