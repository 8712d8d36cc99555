#include "rewrites/RewritePasses.h"

bool ConstructorInit(RewriteFunction&) { return false; }
bool DestructorCleanup(RewriteFunction&) { return false; }
