// Questions asked of a chain: its main operator, whether it needs
// parentheses, trailing constants and scales, equality and matching, and
// comparisons.
#include <bit>
#include <cstdint>

#include "vars/Var.h"

namespace {

// Walks a chain keeping the parenthesis and bracket depth at each joining
// operator: the operator of element e stands after e's closing marks.
template <typename Visit>
void WalkOperators(const Var* head, Visit visit) {
    // The depth takes e's opening and closing parentheses before the visit. The bracket count
    // drops by e's "]" marks before the visit and rises after e's own "[". Each visit therefore
    // sees the nesting at e's joining operator. A visitor returning false stops the walk.
    int depth = 0;
    int brackets = 0;
    for (const Var* e = head; e; e = e->next) {
        depth += e->parens.Opening();
        depth -= e->parens.Closing();
        brackets -= e->brackets.Closing();
        if (!visit(e, depth, brackets)) return;
        if (e->op == kOpIndex) ++brackets;
    }
}

bool SameElement(const Var& a, const Var& b) {
    if (a.name != b.name || a.kind != b.kind || a.wholeObject != b.wholeObject || a.addressing != b.addressing ||
        a.dataType != b.dataType || a.entity != b.entity || !(a.typeRef == b.typeRef) || a.value != b.value ||
        a.stackOffset != b.stackOffset || a.auxA != b.auxA || a.auxB != b.auxB || a.state != b.state || a.op != b.op ||
        a.prefixOp != b.prefixOp || a.postfixOp != b.postfixOp || !(a.parens == b.parens) ||
        !(a.brackets == b.brackets) || a.phraseSource != b.phraseSource || a.conditionState != b.conditionState ||
        a.declaredHere != b.declaredHere || a.sequence != b.sequence || a.closeBeforeIndex != b.closeBeforeIndex ||
        a.tail != b.tail)
        return false;
    if ((a.phrase == nullptr) != (b.phrase == nullptr)) return false;
    // Phrase lists are equal when both are absent, are the same object, or render the same text.
    return !a.phrase || a.phrase == b.phrase || a.phrase->Text() == b.phrase->Text();
}

// Same leaf and no marks beyond the pattern's own.
bool MatchesPatternElement(const Var& pattern, const Var& element) {
    // Only the element must be free of parentheses. Prefix and postfix operators must be
    // identical.
    return pattern.name == element.name && pattern.kind == element.kind && pattern.value == element.value &&
           pattern.prefixOp == element.prefixOp && pattern.postfixOp == element.postfixOp &&
           element.parens.Opening() == 0 && element.parens.Closing() == 0;
}

bool IsTrailingConstant(const Var* last) {
    // A first element never counts as a trailing constant, and neither does any constant carrying
    // marks, a prefix or a postfix.
    return last->prev && last->IsConstant() && last->parens.Empty() && last->brackets.Empty() &&
           last->prefixOp == kOpNone && last->postfixOp == kOpNone;
}

}  // namespace

// Picks the lowest-precedence operator outside every group and index, skipping accessors. Ties go
// to the leftmost, or to the rightmost with fromRight. In "a - b - c", false returns a and true
// returns b.
const Var* Var::MainOperator(bool fromRight) const {
    const Var* best = nullptr;
    int bestPrecedence = 0;
    WalkOperators(this, [&](const Var* e, int depth, int brackets) {
        if (depth != 0 || brackets != 0 || e->op == kOpNone || IsAccessorOperator(e->op)) return true;
        int precedence = VarOperatorPrecedence(e->op);
        if (!best || precedence < bestPrecedence || (fromRight && precedence == bestPrecedence)) {
            best = e;
            bestPrecedence = precedence;
        }
        return true;
    });
    return best;
}

int Var::MainOperatorCode(bool fromRight) const {
    const Var* main = MainOperator(fromRight);
    return main ? main->op : kOpNone;
}

bool Var::HasTopLevelOperator() const { return MainOperator(false) != nullptr; }

// Examines every top-level operator that shares the main operator's precedence, asking
// NeedsParentheses with the right-operand flag. The first one that needs them stops the walk.
bool Var::NeedsParenthesesAsRightOperandOf(int outer) const {
    const Var* main = MainOperator(false);
    if (!main) return false;
    int lowest = VarOperatorPrecedence(main->op);
    bool needed = false;
    WalkOperators(this, [&](const Var* e, int depth, int brackets) {
        if (depth == 0 && brackets == 0 && e->op != kOpNone && !IsAccessorOperator(e->op) &&
            VarOperatorPrecedence(e->op) == lowest && NeedsParentheses(outer, e->op, true))
            needed = true;
        return !needed;
    });
    return needed;
}

// Besides a top-level operator, a depth or bracket count that goes negative during the walk, or is
// not zero after the last "[", also asks for parentheses.
bool Var::NeedsParenthesesAsOperand() const {
    bool topLevel = false;
    bool unbalanced = false;
    int depth = 0;
    int brackets = 0;
    WalkOperators(this, [&](const Var* e, int d, int b) {
        if (d < 0 || b < 0) unbalanced = true;
        if (d == 0 && b == 0 && e->op != kOpNone && !IsAccessorOperator(e->op)) topLevel = true;
        depth = d;
        brackets = b + (e->op == kOpIndex ? 1 : 0);
        return true;
    });
    return topLevel || unbalanced || depth != 0 || brackets != 0;
}

// Only a constant joined by + or - is taken, and it is then removed. In "p - 8", k becomes -8 and
// p is left.
bool Var::TakeConstantTail(int32_t* k) {
    Var* last = Last();
    if (last == this || !IsTrailingConstant(last)) return false;
    int joining = last->prev->op;
    if (joining != kOpAdd && joining != kOpSub) return false;
    int32_t value = last->value;
    *k = joining == kOpSub ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    RemoveLast();
    return true;
}

// "i * 4" gives 4 and "i << 3" gives 8. A shift outside 0..30 is not treated as a scale.
bool Var::Scale(int32_t* k) const {
    const Var* last = Last();
    if (last == this || !IsTrailingConstant(last)) return false;
    int joining = last->prev->op;
    if (joining == kOpMul) {
        *k = last->value;
        return true;
    }
    if (joining == kOpShl && last->value >= 0 && last->value < 31) {
        *k = int32_t{1} << last->value;
        return true;
    }
    return false;
}

bool Var::RemoveScale(int32_t k) {
    int32_t scale = 0;
    // The scale is removed only when it equals k. "i << 2" with k 4 loses its "<< 2".
    if (!Scale(&scale) || scale != k) return false;
    return RemoveLast();
}

// Recognises "x & m << s", where the last constant is joined by << and the constant mask before it
// is joined by &.
bool Var::MaskAndShift(int32_t* shift, int32_t* bits) const {
    const Var* last = Last();
    if (last == this || !last->IsConstant() || last->prev->op != kOpShl) return false;
    const Var* mask = last->prev;
    if (!mask->IsConstant() || !mask->prev || mask->prev->op != kOpAnd) return false;
    uint32_t m = static_cast<uint32_t>(mask->value);
    // m is a low run of ones exactly when m & (m + 1) is zero. m = 15 gives 4 bits, 0 gives 0
    // bits, and 0xFFFFFFFF gives 32 bits because m + 1 wraps to 0.
    if ((m & (m + 1)) != 0) return false;  // not a run of low one-bits
    *shift = last->value;
    *bits = std::popcount(m);
    return true;
}

bool Var::Equals(const Var& other) const {
    const Var* a = this;
    const Var* b = &other;
    for (; a && b; a = a->next, b = b->next)
        if (!SameElement(*a, *b)) return false;
    // Both chains must end together, so a matching prefix of a longer chain is not equal.
    return a == nullptr && b == nullptr;
}

// The pattern's leaves and inner operators must match the start of whole. The next element must
// follow through a non-accessor operator, and everything after it must be one complete right
// operand. For pattern "a" and "a + b * c", the join is + and the rest is "b * c".
bool Var::MatchPrefixOf(const Var& whole, VarMatch* match) const {
    const Var* pattern = this;
    const Var* element = &whole;
    for (;;) {
        if (!element || !MatchesPatternElement(*pattern, *element)) return false;
        if (!pattern->next) break;
        if (pattern->op != element->op) return false;
        pattern = pattern->next;
        element = element->next;
    }
    const Var* rest = element->next;
    int join = element->op;
    // whole must be longer than the pattern.
    if (!rest || join == kOpNone || IsAccessorOperator(join)) return false;
    // The rest must form the whole right operand of the joining operator.
    if (rest->NeedsParenthesesAsRightOperandOf(join)) return false;
    if (match) {
        match->joinOperator = join;
        match->prefixOp = rest->prefixOp;
        match->postfixOp = element->postfixOp;
        match->parens = rest->parens;
        match->rest = rest;
        match->restLast = whole.Last();
    }
    return true;
}

// The pattern is aligned with the end of whole by the difference in lengths. For "a * b + c" and
// pattern "c", the split is at c, restLast is b and the join is +.
bool Var::MatchSuffixOf(const Var& whole, VarMatch* match) const {
    int patternLength = Length();
    int wholeLength = whole.Length();
    if (wholeLength <= patternLength) return false;
    const Var* split = &whole;
    for (int i = 0; i < wholeLength - patternLength; ++i) split = split->next;
    const Var* element = split;
    for (const Var* pattern = this; pattern; pattern = pattern->next, element = element->next) {
        if (!MatchesPatternElement(*pattern, *element)) return false;
        if (pattern->next && pattern->op != element->op) return false;
    }
    const Var* restLast = split->prev;
    int join = restLast->op;
    if (IsAccessorOperator(join)) return false;
    // The rest, ending before the split, must form the whole left operand.
    int depth = 0;
    int brackets = 0;
    const Var* restMain = nullptr;
    int mainPrecedence = 0;
    // Mirrors WalkOperators but stops at restLast, whose operator is the join itself. Equal
    // precedences move the choice rightwards.
    for (const Var* e = &whole; e != split; e = e->next) {
        depth += e->parens.Opening() - e->parens.Closing();
        brackets -= e->brackets.Closing();
        if (e == restLast) break;
        if (depth == 0 && brackets == 0 && e->op != kOpNone && !IsAccessorOperator(e->op)) {
            int precedence = VarOperatorPrecedence(e->op);
            if (!restMain || precedence <= mainPrecedence) {
                restMain = e;
                mainPrecedence = precedence;
            }
        }
        if (e->op == kOpIndex) ++brackets;
    }
    // A left part whose parentheses or brackets do not balance cannot be an operand.
    if (depth != 0 || brackets != 0) return false;
    if (restMain && NeedsParentheses(join, restMain->op, false)) return false;
    if (match) {
        match->joinOperator = join;
        match->prefixOp = split->prefixOp;
        match->postfixOp = restLast->postfixOp;
        match->parens = restLast->parens;
        match->rest = &whole;
        match->restLast = restLast;
    }
    return true;
}

// Looks through parentheses around the whole chain. In "(a + b)", the depth at a is 1, so the + is
// the root. A single element never sets enclosing, so it has no root.
const Var* Var::RootOperator() const {
    // The pairs around the whole chain: the least depth between elements.
    int enclosing = -1;
    WalkOperators(this, [&](const Var* e, int depth, int) {
        if (e->next && (enclosing < 0 || depth < enclosing)) enclosing = depth;
        return true;
    });
    const Var* root = nullptr;
    int rootPrecedence = 0;
    WalkOperators(this, [&](const Var* e, int depth, int brackets) {
        if (depth != enclosing || brackets != 0 || e->op == kOpNone || IsAccessorOperator(e->op)) return true;
        int precedence = VarOperatorPrecedence(e->op);
        // Ties go to the rightmost operator, unlike the default of MainOperator.
        if (!root || precedence <= rootPrecedence) {
            root = e;
            rootPrecedence = precedence;
        }
        return true;
    });
    return root;
}

bool Var::IsComparison() const {
    const Var* root = RootOperator();
    return root && IsComparisonOperator(root->op);
}

// Only the root operator changes: "a < b" becomes "a >= b". A chain that is not a comparison is
// left untouched.
bool Var::InvertComparison() {
    if (!IsComparison()) return false;
    Var* found = const_cast<Var*>(RootOperator());
    found->op = InverseComparison(found->op);
    return true;
}

bool Var::IsConditional() const {
    // A "?" at any depth counts, including one inside parentheses.
    for (const Var* e = this; e; e = e->next)
        if (e->op == kOpQuestion) return true;
    return false;
}

// Returns the first pending-index element whose auxA equals the element size.
Var* Var::FindPendingIndex(int32_t elementSize) {
    for (Var* e = this; e; e = e->next)
        if (e->kind == kVarPendingIndex && e->auxA == elementSize) return e;
    return nullptr;
}

// Phrase lists are searched first. Elements right after "->" or "." are member names and are
// skipped. A leaf matches by its printed text.
bool Var::FindVariable(const std::string& leafName, Var** found) {
    for (Var* e = this; e; e = e->next) {
        if (e->phrase && e->phrase->FindVariable(leafName, found)) return true;
        if (e->prev && (e->prev->op == kOpArrow || e->prev->op == kOpDot)) continue;
        if (e->LeafText(e->prev ? e->prev->op : kOpNone) == leafName) {
            *found = e;
            return true;
        }
    }
    *found = nullptr;
    return false;
}

// True for a chain that ends "[0", such as "p[0]".
bool IsDereferenceCandidate(const Var& chain) {
    const Var* last = chain.Last();
    return last != &chain && last->IsConstant() && last->value == 0 && last->prev->op == kOpIndex;
}
