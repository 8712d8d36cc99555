/*
 * Counts and locates the uses of a temporary in the lines after its assignment. MentionsAfter
 * chains FindUse searches, each starting from the line the previous search found. CountMentions
 * and HasAnyCall recurse through variable chains, nested phrase lists and call arguments with
 * mutually recursive helpers. These stop beyond kMaxDepth nested lists or kMaxElements chain
 * elements. Counting skips elements reached through "->" or ".", since those name members rather
 * than the temporary.
 */
#include "rewrites/TemporaryUses.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/TemporaryRewrites.h"
#include "vars/Var.h"

namespace {

// Nested lists deeper than this are not searched.
constexpr int kMaxDepth = 32;
// Chains longer than this are not walked further.
constexpr int kMaxElements = 4096;

int CountInList(vPhraseList& phrases, const std::string& name, int depth);

// Walks the chain element by element; a nested list inside an element is counted at one more depth
// before the element's own text is compared.
int CountInVar(Var& var, const std::string& name, int depth) {
    int count = 0;
    int elements = 0;
    for (Var* element = &var; element && elements < kMaxElements; element = element->next, ++elements) {
        if (vPhraseList* nested = PhraseListOf(*element)) count += CountInList(*nested, name, depth + 1);
        const int previous = element->prev ? element->prev->op : kOpNone;
        // An element after "->" or "." names a member: in `p->x` the x is no mention of a variable
        // x.
        if (previous == kOpArrow || previous == kOpDot) continue;
        if (element->LeafText(previous) == name) ++count;
    }
    return count;
}

int CountInPhrase(vPhrase* phrase, const std::string& name, int depth) {
    if (vCppVariable* variable = AsVariable(phrase)) return CountInVar(variable->var, name, depth);
    if (vCppFunctionCall* call = AsCall(phrase)) {
        int count = call->calleeExpression ? CountInVar(call->calleeExpression->var, name, depth) : 0;
        for (vPhrase* argument : call->arguments) count += CountInPhrase(argument, name, depth);
        return count;
    }
    // Any other phrase kind counts at most once, however often FindVariable could match inside it.
    Var* found = nullptr;
    return phrase->FindVariable(name, &found) ? 1 : 0;
}

int CountInList(vPhraseList& phrases, const std::string& name, int depth) {
    // Past the cap a list counts zero mentions, so a very deep nest undercounts instead of
    // recursing further.
    if (depth > kMaxDepth) return 0;
    int count = 0;
    for (vPhrase* phrase : phrases.phrases) count += CountInPhrase(phrase, name, depth);
    return count;
}

bool CallIn(vPhraseList& phrases, int depth);

bool CallInVar(Var& var, int depth) {
    int elements = 0;
    for (Var* element = &var; element && elements < kMaxElements; element = element->next, ++elements) {
        // A chain element of kind kVarCall named "func" marks a call inside an expression.
        if (element->kind == kVarCall && element->name == "func") return true;
        if (vPhraseList* nested = PhraseListOf(*element))
            if (CallIn(*nested, depth + 1)) return true;
    }
    return false;
}

bool CallIn(vPhraseList& phrases, int depth) {
    if (depth > kMaxDepth) return false;
    for (vPhrase* phrase : phrases.phrases) {
        if (phrase->kind == kPhraseCall) return true;
        if (vCppVariable* variable = AsVariable(phrase))
            if (CallInVar(variable->var, depth)) return true;
    }
    return false;
}

}  // namespace

std::vector<TemporaryMention> MentionsAfter(LineList& lines, LineIter line, const std::string& name) {
    std::vector<TemporaryMention> mentions;
    // Each search starts after the line found before.
    LineIter from = line;
    // The counter caps the searches at the number of lines, so the loop ends even if FindUse kept
    // finding lines.
    for (size_t steps = lines.size(); steps > 0; --steps) {
        LineUse use = FindUse(lines, from, name, line->depth);
        if (use.line == lines.end()) break;
        mentions.push_back({use.code, use.line});
        from = use.line;
    }
    return mentions;
}

bool IsConstantStore(vPhraseList& phrases, const std::string& name) {
    vCppVariable* target = nullptr;
    vCppVariable* value = nullptr;
    // The names are read only after IsVarOpVar succeeds; `t = 5` with name "t" answers true when 5
    // is a constant.
    return phrases.IsVarOpVar(&target, &value) && target->Text() == name && value->var.IsConstant();
}

int CountMentions(vPhraseList& phrases, const std::string& name, int first) {
    int count = 0;
    // A negative first is taken as 0; every phrase is counted from depth 0.
    for (int i = first < 0 ? 0 : first; i < phrases.Count(); ++i) count += CountInPhrase(phrases.At(i), name, 0);
    return count;
}

bool HasAnyCall(vPhraseList& phrases) { return CallIn(phrases, 0); }
