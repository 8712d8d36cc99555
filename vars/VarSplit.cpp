/*
 * Cuts a chain at each top-level operator that has an operator phrase code, giving each piece its
 * own chain. SplitIntoPieces tracks parenthesis and bracket depth the same way the query walks do.
 * MakePiece copies each range through CopyRange and moves parentheses that enclose the whole piece
 * into its opening and closing counts. Each piece records the phrase code of the operator after
 * it, and kCppNone is used after the last piece.
 */
#include "vars/VarSplit.h"

#include "vars/CppOperatorCode.h"
#include <utility>

#include "support/RecordPool.h"

namespace {

// A copy of the elements from `first` to `last` as a chain of its own.
Var CopyRange(const Var* first, const Var* last) {
    // After copying, the elements past `last` are released to the pool, and the last kept element
    // loses its operator so the piece ends there.
    Var head(*first);  // `first` and everything after it
    Var* tail = &head;
    for (const Var* e = first; e != last; e = e->next) tail = tail->next;
    Var* cut = std::exchange(tail->next, nullptr);
    while (cut) {
        Var* following = std::exchange(cut->next, nullptr);
        VarPool().Delete(cut);
        cut = following;
    }
    tail->op = kOpNone;
    return head;
}

bool SplitsHere(const Var* e, int depth, int brackets) {
    return depth == 0 && brackets == 0 && e->op != kOpNone && !IsAccessorOperator(e->op) &&
           VarOperatorCppCode(e->op) != kCppNone;
}

VarPiece MakePiece(const Var* first, const Var* last, int joinOp) {
    VarPiece piece;
    piece.chain = CopyRange(first, last);
    piece.joinCode = joinOp == kOpNone ? kCppNone : VarOperatorCppCode(joinOp);
    Var& head = piece.chain;
    Var* end = head.Last();
    // Marks of a prefixed head stay with it: the prefix applies to the group.
    if (head.prefixOp == kOpNone && head.parens.Opening() > 0 && end != &head) {
        piece.opening = head.parens.Opening();
        head.parens.Clear();
    }
    if (end->parens.Closing() > 0 && end != &head) {
        piece.closing = end->parens.Closing();
        end->parens.Clear();
    }
    return piece;
}

}  // namespace

std::vector<VarPiece> SplitIntoPieces(const Var& chain) {
    std::vector<VarPiece> pieces;
    int depth = 0;
    int brackets = 0;
    const Var* start = &chain;
    for (const Var* e = &chain; e; e = e->next) {
        depth += e->parens.Opening();
        depth -= e->parens.Closing();
        brackets -= e->brackets.Closing();
        if (SplitsHere(e, depth, brackets)) {
            pieces.push_back(MakePiece(start, e, e->op));
            // When a split falls on the final element, start becomes null and no empty last piece
            // is added.
            start = e->next;
        }
        if (e->op == kOpIndex) ++brackets;
    }
    if (start) pieces.push_back(MakePiece(start, chain.Last(), kOpNone));
    return pieces;
}
