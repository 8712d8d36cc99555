// The rewrite that turns the first assignment of a local into its
// declaration, shared by the declaration step and its tests.
#pragma once

#include <string>

class StatementList;
class vPhraseList;
class vSymType;

// `x = v` reads `T x = v`. A construction `x.T(args)` reads `T x` without
// arguments, `T x = a` with one and `T x(a, b)` with more. Any other line
// only gains the type in front.
void MakeDeclaration(vPhraseList& phrases, vSymType* type);

// Every line that constructs or destroys an object reached with "." through
// one method call (the object held in the call phrase) becomes the three
// phrases `x`, ".", `T(args)`, so that the passes see `x.T(args)`
// and `x.~T()` as assignments and destructions. The text stays the same.
bool SplitObjectLifetimeCalls(StatementList& code);
