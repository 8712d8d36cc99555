// Passes of group "c04" on `if` lines: nested tests joined by &&, a boolean
// or a choice assigned in both branches, the null test around a deleting
// destructor, and the refresh of the lines' texts at the group's end.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/ConditionRewrites.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "vars/Var.h"

namespace {

// The lines after `from` up to `end`, label lines (depth -1) not counted.
int StatementsBetween(LineList& lines, LineIter from, LineIter end) {
    int count = 0;
    for (LineIter at = std::next(from); at != end && at != lines.end(); ++at)
        if (at->depth != -1) ++count;
    return count;
}

// `if(a)` whose whole body is `if(b) s;` reads `if((a) && (b)) s;`. With a
// goto after the inner test and the outer `else` starting at its label,
// `if(a) { if(b) goto g; s; } else g: t;` reads `if((a) && !(b)) s; else t;`.
bool MergeNestedIf(StatementList& code, LineIter outer) {
    LineList& lines = code.lines;
    if (!LineHas(lines, outer, kCppIf)) return false;
    LineIter inner = std::next(outer);
    if (!LineHas(lines, inner, kCppIf) || inner->depth != outer->depth + 1) return false;
    LineIter jump = std::next(inner);
    int32_t label = -1;
    bool isGoto = jump != lines.end() && jump->phrases && jump->phrases->IsGotoLabel(&label);
    LineIter end = BlockEndSame(lines, isGoto ? outer : inner);

    if (LineHas(lines, end, kCppElse)) {
        if (!isGoto || end->depth != outer->depth) return false;
        LineIter labelLine = LabelFrom(lines, std::next(end), label);
        if (labelLine == lines.end()) return false;
        MergeConditions(*outer->phrases, *inner->phrases, false, NegateSide::kSecond);
        LiftBody(lines, inner);
        RemoveMergedLabel(code, labelLine, label, jump);
        RemoveLine(code, jump);
        RemoveLine(code, inner);
        return true;
    }
    // The outer body holds more than the inner test (also when the list ends
    // inside it).
    if (end != lines.end() && end->depth > outer->depth) return false;
    if (isGoto && StatementsBetween(lines, outer, end) != 2) return false;
    MergeConditions(*outer->phrases, *inner->phrases, false, NegateSide::kNone);
    LiftBody(lines, inner);
    RemoveLine(code, inner);
    return true;
}

// `if(c) A else B` where A and B are each the whole of their branch.
struct IfElse {
    LineIter first;
    LineIter elseLine;
    LineIter second;
};

bool MatchIfElse(LineList& lines, LineIter test, IfElse& match) {
    if (!LineHas(lines, test, kCppIf)) return false;
    match.first = std::next(test);
    if (match.first == lines.end() || !match.first->phrases || match.first->depth != test->depth + 1) return false;
    match.elseLine = std::next(match.first);
    if (!LineHas(lines, match.elseLine, kCppElse) || match.elseLine->depth != test->depth) return false;
    match.second = std::next(match.elseLine);
    if (match.second == lines.end() || !match.second->phrases || match.second->depth != test->depth + 1)
        return false;
    LineIter after = std::next(match.second);
    return after != lines.end() && after->depth == match.second->depth - 1;
}

// Both branches gone: the test line holds the whole statement.
void RemoveBranches(StatementList& code, const IfElse& match) {
    RemoveLine(code, match.second);
    RemoveLine(code, match.elseLine);
    RemoveLine(code, match.first);
}

// `x = 1; else x = 0;` after the test (or the other way round): the
// variable x, and in `negate` whether the test must be negated.
vCppVariable* BoolTarget(const IfElse& match, bool* negate) {
    vPhraseList& first = *match.first->phrases;
    vPhraseList& second = *match.second->phrases;
    bool one = IsVarOpConst(first, 1);
    if (!one && !IsVarOpConst(first, 0)) return nullptr;
    if (!IsVarOpConst(second, one ? 0 : 1)) return nullptr;
    auto* x = AsVariable(first.At(0));
    auto* y = AsVariable(second.At(0));
    if (x->Text() != y->Text()) return nullptr;
    *negate = !one;
    return x;
}

bool HoldsDeletingDestructor(vPhraseList& phrases) {
    return ListHasCall(phrases, "`scalar deleting destructor'") || ListHasCall(phrases, "`vector deleting destructor'");
}

// The null test around a deleting destructor call: `x = p->D(1)` where D is
// one of the compiler's deleting destructors. `bare`: the line is the call
// alone, its result's temporary already folded away.
bool CallsDeletingDestructor(vPhraseList& phrases, bool* bare) {
    *bare = false;
    if (phrases.Count() == 1) {
        *bare = HoldsDeletingDestructor(phrases);
        return *bare;
    }
    if (phrases.Count() < 3 || !AsVariable(phrases.At(0))) return false;
    vPhrase* op = phrases.At(1);
    if (op->kind != kPhraseOperator || static_cast<vCppOperator*>(op)->code != kCppAssign) return false;
    vCppVariable* right = AsVariable(phrases.At(2));
    if (!right) return false;
    for (Var* element = &right->var; element; element = element->next) {
        vPhraseList* nested = PhraseListOf(*element);
        if (nested && HoldsDeletingDestructor(*nested)) return true;
    }
    return false;
}

bool FoldDeleteAt(StatementList& code, LineIter test, LineIter* resume) {
    LineList& lines = code.lines;
    if (!LineHas(lines, test, kCppIf)) return false;
    LineIter call = std::next(test);
    if (call == lines.end() || !call->phrases) return false;
    LineIter after = std::next(call);
    if (after == lines.end() || (after->depth != call->depth && after->depth != call->depth - 1)) return false;
    bool bare = false;
    if (!CallsDeletingDestructor(*call->phrases, &bare)) return false;
    LineIter nullAssign = std::next(after);
    if (nullAssign == lines.end() || !nullAssign->phrases || !IsVarOpConst(*nullAssign->phrases, 0)) return false;
    const std::string nulled = AsVariable(nullAssign->phrases->At(0))->Text();
    if (bare ? nulled.rfind("__$", 0) != 0 : nulled != AsVariable(call->phrases->At(0))->Text()) return false;
    LineIter next = std::next(nullAssign);
    if (LineHas(lines, after, kCppElse) || LineHas(lines, after, kCppContinue)) {
        if (next == lines.end() || next->depth > nullAssign->depth - 1) return false;
    } else {
        if (!LineHas(lines, after, kCppReturn)) return false;
        if (next != lines.end() && !LineHas(lines, next, kCppReturn)) return false;
    }
    call->depth -= 1;
    if (!bare) StripAssignPrefix(*call->phrases);
    RemoveLine(code, test);
    RemoveLine(code, after);
    RemoveLine(code, nullAssign);
    *resume = call;
    return true;
}

}  // namespace

bool MergeNestedIfs(RewriteFunction& function) {
    StatementList& code = function.code;
    bool changed = false;
    // Every merge removes a line, so examining the same line again ends.
    for (LineIter line = code.lines.begin(); line != code.lines.end();) {
        if (MergeNestedIf(code, line)) changed = true;
        else ++line;
    }
    return changed;
}

bool IfElseToBool(RewriteFunction& function) {
    StatementList& code = function.code;
    bool changed = false;
    for (LineIter line = code.lines.begin(); line != code.lines.end(); ++line) {
        IfElse match;
        if (!MatchIfElse(code.lines, line, match)) continue;
        bool negate = false;
        vCppVariable* target = BoolTarget(match, &negate);
        if (!target) continue;
        ConditionToAssignment(*line->phrases, *target, false, negate);
        // `x = a` would give x any value of a; the test gave 0 or 1.
        CompareTruthWithZero(*line->phrases, 2);
        line->phrases->semicolon = 1;
        RemoveBranches(code, match);
        changed = true;
    }
    if (changed) FoldTemporaries(function);
    return changed;
}

bool FoldGuardedDelete(RewriteFunction& function) {
    StatementList& code = function.code;
    bool changed = false;
    for (LineIter line = code.lines.begin(); line != code.lines.end(); ++line) {
        LineIter resume;
        if (FoldDeleteAt(code, line, &resume)) {
            changed = true;
            line = resume;
        }
    }
    return changed;
}

bool IfElseToTernary(RewriteFunction& function) {
    StatementList& code = function.code;
    bool changed = false;
    for (LineIter line = code.lines.begin(); line != code.lines.end(); ++line) {
        IfElse match;
        if (!MatchIfElse(code.lines, line, match)) continue;
        vCppVariable* x = nullptr;
        vCppVariable* a = nullptr;
        vCppVariable* y = nullptr;
        vCppVariable* b = nullptr;
        if (!match.first->phrases->IsVarOpVar(&x, &a) || !match.second->phrases->IsVarOpVar(&y, &b)) continue;
        if (x->Text() != y->Text()) continue;
        ConditionToTernary(*line->phrases, *x, *a, *b);
        line->phrases->semicolon = 1;
        RemoveBranches(code, match);
        changed = true;
    }
    if (changed) FoldTemporaries(function);
    return changed;
}

bool RefreshLines(RewriteFunction& function) {
    bool changed = false;
    for (StatementLine& line : function.code.lines)
        if (line.phrases && line.phrases->RefreshAll()) changed = true;
    return changed;
}
