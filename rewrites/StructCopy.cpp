#include "rewrites/RewritePasses.h"

bool StructCopy(RewriteFunction&) { return false; }
