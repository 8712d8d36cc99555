// Questions asked of a decompiled dynamic initialiser of a global: what it
// calls first, which object it constructs, what it registers with atexit and
// the values it gives the object.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "cpp/StatementList.h"

class vPhrase;

using Lines = std::list<StatementLine>;

// The names of the calls that open the first and the second line ("" when
// that line does not start with a call).
std::pair<std::string, std::string> OpeningCallNames(const Lines& lines);

struct InitialisedObjectAnswer {
    int result = -1;   // 1 found, 0 a single call of another name, -1 no match
    std::string name;  // the object's text
    int form = 0;      // 1 assigned or constructed in place, 2 through a vector constructor iterator
};
InitialisedObjectAnswer InitialisedObject(const Lines& lines);

// The text of the first argument of the first call of "atexit" ("" without one).
std::string AtexitArgument(const Lines& lines);

// The phrases of the object's initial values (not referenced): the right side
// of `x = v`; for `x.T(args)` and the constructor lines after it, each
// call's only argument, or the call itself when it has more.
std::vector<vPhrase*> InitialValues(const Lines& lines);
