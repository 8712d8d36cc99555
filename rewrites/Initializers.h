// Member initialisers of a constructor: the form one line takes in the
// initialiser list, and the list's place in the function's name record,
// where the prototype line prints it after " : ".
#pragma once

class vCppFunctionCall;
class vPhraseList;
struct CppName;

// `m = v` reads `m(v)`; with the constructor flag `m.T(a, b)` reads
// `m(a, b)`. A member reached through `this` is named alone (`this->m = v`
// reads `m(v)`), as an initialiser names it.
void ToInitializer(vPhraseList& phrases, bool constructor);

// A constructor call that holds its object (`this->m.T(a, b)` as one call
// phrase): the initialiser `m(a, b)` as a new list, or null when the object
// is no member reached through `this`.
vPhraseList* MemberInitializer(vCppFunctionCall& call);

// The record takes over `list` as its initialisers; what it held before is
// released. A null list only releases. Installs the printing and the release
// of the list in the record on first use.
void SetInitializers(CppName& prototype, vPhraseList* list);
