// Cutting a conditional expression (a leaf of kind -8) into the pieces that
// become its phrases: the chain is cut at every top-level operator that has
// an operator phrase; each piece carries the parentheses that enclose it.
#pragma once

#include <vector>

#include "vars/Var.h"

struct VarPiece {
    int opening = 0;  // "(" before the piece
    Var chain;        // the piece, without those marks
    int closing = 0;  // ")" after the piece
    int joinCode = -1;  // operator phrase code of the operator after it (kCppNone after the last)
};

std::vector<VarPiece> SplitIntoPieces(const Var& chain);
