// The rewrite that turns the first assignment of a local into its
// declaration, shared by the declaration step and its tests.
#pragma once

class vPhraseList;
class vSymType;

// `x = v` reads `T x = v`. A construction `x.T(args)` reads `T x` without
// arguments, `T x = a` with one and `T x(a, b)` with more. Any other line
// only gains the type in front.
void MakeDeclaration(vPhraseList& phrases, vSymType* type);
