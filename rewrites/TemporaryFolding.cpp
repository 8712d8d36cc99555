#include "rewrites/RewritePasses.h"

bool FoldTemporaries(RewriteFunction&) { return false; }
bool SimplifyReturn(RewriteFunction&) { return false; }
