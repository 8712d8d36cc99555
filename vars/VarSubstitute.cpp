// Substitution: an element inside a chain is replaced by a copy of another
// chain, with the parentheses its neighbouring operators ask for.
#include <utility>

#include "support/RecordPool.h"
#include "vars/Var.h"

namespace {

// The operator left of `target` at its own depth, walking back over
// accessors; none when the target opens a parenthesis or stands inside a
// group or an index that starts to its left.
int LeftOperator(const Var* target) {
    if (target->parens.Opening() > 0) return kOpNone;
    int depth = 0;
    int brackets = 0;
    for (const Var* e = target->prev; e; e = e->prev) {
        if (e->op == kOpIndex) {
            if (brackets == 0) return kOpNone;  // the target is (in) the index
            --brackets;
        } else if (depth == 0 && brackets == 0 && !IsAccessorOperator(e->op)) {
            return e->op;
        }
        // Stepping over e leftwards: its closing marks open a group behind
        // us, its opening marks close one.
        depth += e->parens.Closing();
        brackets += e->brackets.Closing();
        depth -= e->parens.Opening();
        if (depth < 0) return kOpNone;
    }
    return kOpNone;
}

// The operator right of `target`, walking forward over accessors; none when
// the target closes a parenthesis or an index, or the walk leaves a group.
int RightOperator(const Var* target) {
    if (target->parens.Closing() > 0 || target->brackets.Closing() > 0) return kOpNone;
    int depth = 0;
    int brackets = 0;
    for (const Var* e = target; e; e = e->next) {
        if (e != target) {
            depth += e->parens.Opening();
            depth -= e->parens.Closing();
            brackets -= e->brackets.Closing();
            if (depth < 0 || brackets < 0) return kOpNone;
        }
        if (e->op == kOpNone) return kOpNone;
        if (depth == 0 && brackets == 0 && !IsAccessorOperator(e->op)) return e->op;
        if (e->op == kOpIndex) ++brackets;
    }
    return kOpNone;
}

}  // namespace

void Var::Substitute(const Var& source) {
    int left = LeftOperator(this);
    int right = RightOperator(this);

    Var replacement(source);
    bool wrapped = false;
    if (const Var* main = replacement.MainOperator(false)) {
        // An accessor or a prefix right at the target binds tighter than any
        // operator of the replacement.
        if ((left != kOpNone && replacement.NeedsParenthesesAsRightOperandOf(left)) ||
            (right != kOpNone && NeedsParentheses(right, main->op, false)) || IsAccessorOperator(op) ||
            prefixOp != kOpNone) {
            replacement.Enclose();
            wrapped = true;
        }
    }
    if (!wrapped && left != kOpNone && !IsAccessorOperator(left) && replacement.phrase &&
        replacement.name != "phrase")
        replacement.phrase->Wrap();

    int32_t replacementState = replacement.state;
    if (prefixOp != kOpNone) {
        // The target's prefix applies to the whole replacement, also when
        // that has a prefix of its own.
        replacement.AppendPrefix(prefixOp);
    } else if (parens.Opening() > 0 && replacement.prefixOp != kOpNone && !replacement.IsSingle()) {
        // The target's "(" must print before the replacement's own prefix.
        replacement.MakeGroup();
    }
    replacement.state = replacementState;

    // The replacement takes the target's place: its operators and marks.
    Var* replacementLast = replacement.Last();
    replacementLast->op = op;
    if (replacementLast->postfixOp == kOpNone) replacementLast->postfixOp = postfixOp;
    if (int closing = parens.Closing()) replacementLast->parens.AddClosing(closing);
    if (int opening = parens.Opening()) replacement.parens.AddOpening(opening);
    if (int closing = brackets.Closing()) replacementLast->brackets.AddClosing(closing);

    Var* successor = std::exchange(next, nullptr);
    if (successor) successor->prev = nullptr;
    int32_t oldKind = kind;
    int32_t oldWholeObject = wholeObject;
    int32_t oldAddressing = addressing;

    *this = std::move(replacement);  // keeps `prev`
    if (oldKind == kVarMethodObject || oldKind == kVarVirtualObject) kind = oldKind;
    wholeObject = oldWholeObject;

    Var* last = Last();
    // A byte part masked with 255 needs no mask once it is replaced.
    if (oldAddressing == kAddrBytePart && last->op == kOpAnd && successor && successor->IsConstant() &&
        successor->value == 255) {
        last->op = successor->op;
        if (int closing = successor->parens.Closing()) last->parens.AddClosing(closing);
        if (int closing = successor->brackets.Closing()) last->brackets.AddClosing(closing);
        Var* after = std::exchange(successor->next, nullptr);
        VarPool().Delete(successor);
        successor = after;
    }
    last->next = successor;
    if (successor) successor->prev = last;
}
