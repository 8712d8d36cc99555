// The steps after the rewrite groups: declarations, the destructor calls on
// by-value arguments, the variable-argument macros and the preparation of
// every line for printing.
#include "cpp/StatementList.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vSymType.h"

bool PrepareLines(RewriteFunction& function) {
    for (StatementLine& line : function.code.lines) {
        if (function.boundsChanged && *function.boundsChanged) break;
        if (line.phrases) line.phrases->PrepareAll();
    }
    return false;
}

void RunFinalRewrites(RewriteFunction& function) {
    for (const RewriteVariable& variable : function.variables) PlaceDeclarations(function, variable);
    if (CppName* prototype = function.prototype) {
        // A structure passed by value is destroyed by its callee, which the
        // text does not show.
        for (int i = 0; i < prototype->ArgumentCount(); ++i) {
            vSymType* type = prototype->ArgumentType(i);
            if (type && type->IsUDT()) RemoveArgDestructors(function, prototype->ArgumentName(i));
        }
    }
    VarArgMacros(function);
    PrepareLines(function);
}
