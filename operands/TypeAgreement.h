// Bringing a variable expression into agreement with the type its context
// expects (the other side of an assignment, a call's argument): constants
// print as decimals, floating values, enumerators or "NULL"; structures
// stand for their first member; string literals type the datum they come
// from; other mismatches get a cast. And the rewrite of `p[0]` into `*p`.
#pragma once

#include "operands/CastList.h"
#include "vars/Var.h"

namespace operands {

// Agrees the chain with `expected`; the cast, when one is needed, is put in
// `cast`. Answers whether the chain or the cast changed.
bool AgreeType(Var& chain, const TypeRef& expected, CastList& cast);

// A chain ending in the index [0] on a pointer (`p[0]`) becomes a
// dereference: the index goes, the head takes kind -15 and a dereference
// token is put first in `cast`. Answers whether it was rewritten.
bool RewriteDereference(Var& chain, CastList& cast);

}  // namespace operands
