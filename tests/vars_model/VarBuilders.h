// Short builders for expressions in the variable-model tests.
#pragma once

#include "vars/Var.h"

namespace varsmodel {

// Each string operand in the tests passes through here, so it becomes a leaf of kind kVarName,
// with the constructor supplying its remaining defaults.
inline Var Name(const char* name) { return Var(name, kVarName); }

// Left is taken by value, so the append happens on a local chain that is then returned. The
// overloads below only turn C strings into name leaves first.
inline Var Join(Var left, int op, const Var& right) {
    left.Append(op, right);
    return left;
}
inline Var Join(const char* left, int op, const char* right) { return Join(Name(left), op, Name(right)); }
inline Var Join(Var left, int op, const char* right) { return Join(std::move(left), op, Name(right)); }
inline Var Join(const char* left, int op, const Var& right) { return Join(Name(left), op, right); }

inline Var Prefix(int op, Var chain) {
    chain.AppendPrefix(op);
    return chain;
}

// `base[index]`.
inline Var Index(Var base, const Var& index) {
    // The "]" is kept as a pending closing bracket of the chain, not as an element after the
    // index.
    base.Append(kOpIndex, index);
    base.AddClosingBracket();
    return base;
}

}  // namespace varsmodel
