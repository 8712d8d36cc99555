// Arrays built by the compiler's array iterator routines: after a call to
// "`vector constructor iterator'" and its exception-handling variants the
// array argument is typed as an array of the class whose constructor or
// destructor is passed.
#pragma once

class vCall;
class vFunction;

// Whether the callee name is one of the three iterator routines.
bool IsArrayIteratorRoutine(const char* name);

// Types the array argument of a placed call to an iterator routine
// (array, element size, count, constructor or destructor[, destructor]).
// A class that has to be created is a problem of the function (kind 1),
// which is left failed. Nothing for any other call.
void TypeIteratorArray(vFunction& function, vCall& call);
