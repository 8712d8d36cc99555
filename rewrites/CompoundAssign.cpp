// `x = x op y` and `x = y op x` become `x op= y`, `x = x` goes; and a
// dereference followed by the increment of its pointer becomes `*p++`.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "vars/Var.h"

namespace {

bool IsBareElement(const Var& var) {
    return var.IsSingle() && var.prefixOp == kOpNone && var.postfixOp == kOpNone;
}

// The target compared with the value's elements by their printed text: a
// register target reads the same as the register's name on the right side,
// although the two elements are of different kinds. The copy takes the
// value's element fields wherever the texts agree, from its start or its end.
Var AlignedTo(const Var& target, const Var& value, bool fromEnd) {
    Var pattern = target;
    const Var* other = &value;
    if (fromEnd) {
        int skip = value.Length() - target.Length();
        if (skip <= 0) return pattern;
        for (int i = 0; i < skip; ++i) other = other->next;
    }
    for (Var* element = &pattern; element && other; element = element->next, other = other->next) {
        if (element->LeafText(kOpNone) != other->LeafText(kOpNone)) break;
        element->kind = other->kind;
        element->value = other->value;
    }
    return pattern;
}

// The rest of a split chain: the elements from `first` to `last`.
Var RestOf(const VarMatch& match) {
    Var rest;
    rest.CopyFrom(*match.rest);
    int length = 1;
    for (const Var* element = match.rest; element != match.restLast && element->next; element = element->next)
        ++length;
    while (rest.Length() > length && rest.RemoveLast()) {
    }
    return rest;
}

// Rewrites one line; answers whether it changed (`remove` when the line goes).
bool RewriteLine(vPhraseList& phrases, bool* remove) {
    std::string name;
    AssignmentShape shape = AssignmentPattern(phrases, name, NameMatch::kPrefix);
    if (shape.code != kUseAssign || shape.constructor || name == "func") return false;
    vPhrase* first = phrases.At(AssignmentShape::kRightStart);
    if (first->kind != kPhraseVariable) return false;
    auto* right = static_cast<vCppVariable*>(first);
    const Var& target = shape.target->var;
    const Var& value = right->var;
    if (shape.target->prefix || right->prefix) return false;

    if (phrases.Count() == 3 && IsBareElement(target) && IsBareElement(value) && target.name == value.name &&
        target.kind == value.kind && target.value == value.value && !target.name.empty()) {
        *remove = true;
        return true;
    }
    if (phrases.Count() != 3) return false;
    VarMatch match;
    bool starts = AlignedTo(target, value, false).MatchPrefixOf(value, &match);
    bool ends = !starts && AlignedTo(target, value, true).MatchSuffixOf(value, &match);
    if (!starts && !ends) return false;
    if (!match.rest || match.prefixOp != kOpNone || match.postfixOp != kOpNone) return false;
    int code = CompoundAssignCode(match.joinOperator);
    if (code == kCppNone) return false;
    if (ends && match.joinOperator != kOpAdd && match.joinOperator != kOpMul) return false;

    Var rest = RestOf(match);
    rest.Unwrap();  // the compound operator binds looser than any other
    phrases.RemoveAt(2);
    phrases.RemoveAt(1);
    phrases.Append(InfixPhrase(code));
    phrases.Append(new vCppVariable(rest));
    return true;
}

}  // namespace

bool CompoundAssign(RewriteFunction& function) {
    LineList& lines = function.code.lines;
    bool changed = false;
    for (LineIter line = lines.begin(); line != lines.end();) {
        bool remove = false;
        if (line->phrases && RewriteLine(*line->phrases, &remove)) changed = true;
        line = remove ? RemoveLine(function.code, line) : std::next(line);
    }
    return changed;
}

bool FoldPostIncrement(RewriteFunction& function) {
    LineList& lines = function.code.lines;
    bool changed = false;
    for (LineIter line = lines.begin(); line != lines.end();) {
        vPhraseList* marked = line->phrases;
        int op = marked ? IsIncrement(*marked) : kOpNone;
        if (!marked || marked->lineMark != kLineLabelled || op == kOpNone) {
            ++line;
            continue;
        }
        const std::string pointer = static_cast<vCppVariable*>(marked->At(0))->var.name;
        bool folded = false;
        LineIter neighbours[2] = {line == lines.begin() ? lines.end() : std::prev(line), std::next(line)};
        for (LineIter other : neighbours) {
            if (other == lines.end() || !other->phrases || other->depth != line->depth) continue;
            Var* found = nullptr;
            if (UsageOf(*other->phrases, pointer, &found) == kUseNone || !found) continue;
            if (found->sequence != marked->label || found->postfixOp != kOpNone) continue;
            found->postfixOp = op;
            folded = true;
            break;
        }
        if (folded) {
            line = RemoveLine(function.code, line);
            changed = true;
        } else {
            ++line;
        }
    }
    return changed;
}
