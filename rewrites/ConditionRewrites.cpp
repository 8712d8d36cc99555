#include "rewrites/ConditionRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "vars/Var.h"

namespace {

// A top-level operator of a list that is neither absent nor a single kind.
constexpr int kMixedOperators = -2;

bool IsOperator(const vPhrase* phrase, int code) { return OperatorCode(phrase) == code; }

// The lines share their phrases with the statements that emitted them, and
// the bracket arithmetic changes a group's count in place: every bracket
// group of a list being rewritten is replaced by one of its own first.
void OwnBracketGroups(vPhraseList& list) {
    for (int i = 0; i < list.Count(); ++i) {
        vPhrase* phrase = list.At(i);
        if (phrase->kind != kPhrasePunctuator) continue;
        auto* punctuator = static_cast<vCppPunctuator*>(phrase);
        if (punctuator->code != kPunctOpen && punctuator->code != kPunctClose) continue;
        auto* own = new vCppPunctuator(punctuator->code);
        own->count = punctuator->count;
        list.RemoveAt(i);
        list.InsertAt(i, own);
    }
}

// The one operator that joins the list's parts outside all brackets: the
// code of its infix operator phrases when they all agree, kCppNone when
// there is none, kMixedOperators otherwise (also when a variable at the top
// level carries an operator of its own).
int TopLevelOperator(const vPhraseList& list) {
    int found = kCppNone;
    int32_t depth = 0;
    for (vPhrase* phrase : list.phrases) {
        if (phrase->kind == kPhrasePunctuator) {
            auto* punctuator = static_cast<vCppPunctuator*>(phrase);
            if (punctuator->IsOpening()) depth += punctuator->count;
            else if (punctuator->IsClosing()) depth -= punctuator->count;
            continue;
        }
        if (depth != 0) continue;
        if (phrase->kind == kPhraseVariable) {
            if (static_cast<vCppVariable*>(phrase)->var.HasTopLevelOperator()) return kMixedOperators;
        } else if (phrase->kind == kPhraseOperator) {
            auto* op = static_cast<vCppOperator*>(phrase);
            if (!op->infix) continue;
            if (found != kCppNone && found != op->code) return kMixedOperators;
            found = op->code;
        }
    }
    return found;
}

// The condition of an `if` line alone: the keyword and the outer bracket
// pair go.
void TakeCondition(vPhraseList& ifLine) {
    if (ifLine.Count() > 0 && IsOperator(ifLine.At(0), kCppIf)) ifLine.RemoveAt(0);
    OwnBracketGroups(ifLine);
    ifLine.StripOuter();
}

// A further reference to a phrase for a second list.
vPhrase* Shared(vPhrase& phrase) {
    phrase.AddRef();
    return &phrase;
}

}  // namespace

int NegatedOperator(int code) {
    switch (code) {
        case kCppLogicalAnd: return kCppLogicalOr;
        case kCppLogicalOr: return kCppLogicalAnd;
        case kCppEqual: return kCppNotEqual;
        case kCppNotEqual: return kCppEqual;
        case kCppLogicalNot: return kCppTruth;
        case kCppTruth: return kCppLogicalNot;
        case kCppGreater: return kCppLessEqual;
        case kCppLessEqual: return kCppGreater;
        case kCppGreaterEqual: return kCppLess;
        case kCppLess: return kCppGreaterEqual;
        default: return code;
    }
}

void NegateCondition(vPhraseList& condition) {
    for (int i = 0; i < condition.Count(); ++i) {
        vPhrase* phrase = condition.At(i);
        if (phrase->kind != kPhraseOperator) continue;
        auto* op = static_cast<vCppOperator*>(phrase);
        int opposite = NegatedOperator(op->code);
        if (opposite == op->code) continue;
        // A new phrase: the old one may also stand in another list.
        auto* replacement = new vCppOperator(opposite, op->infix);
        condition.RemoveAt(i);
        condition.InsertAt(i, replacement);
        // A truth value is printed without brackets: `a & 1` negated reads
        // `!(a & 1)`.
        if (opposite == kCppLogicalNot && i + 1 < condition.Count()) {
            vPhrase* value = condition.At(i + 1);
            if (value->kind == kPhraseVariable && static_cast<vCppVariable*>(value)->var.HasTopLevelOperator()) {
                condition.InsertAt(i + 2, new vCppPunctuator(kPunctClose, 1));
                condition.InsertAt(i + 1, new vCppPunctuator(kPunctOpen, 1));
                i += 3;
            }
        }
    }
}

void MergeConditions(vPhraseList& first, vPhraseList& second, bool joinOr, NegateSide negate) {
    const int join = joinOr ? kCppLogicalOr : kCppLogicalAnd;
    TakeCondition(first);
    TakeCondition(second);
    if (negate == NegateSide::kFirst) NegateCondition(first);
    if (negate == NegateSide::kSecond) NegateCondition(second);
    if (TopLevelOperator(first) != join) first.WrapIfTopLevel();
    if (TopLevelOperator(second) != join) second.WrapIfTopLevel();
    // The outer pair is a group of its own, so that a leading group of the
    // first side or a trailing one of the second keeps its count.
    first.InsertAt(0, new vCppPunctuator(kPunctOpen, 1));
    first.Append(InfixPhrase(join));
    first.AppendAll(second);
    first.Append(new vCppPunctuator(kPunctClose, 1));
    first.InsertAt(0, KeywordPhrase(kCppIf));
}

void ConditionToAssignment(vPhraseList& ifLine, vCppVariable& target, bool wrap, bool negate) {
    TakeCondition(ifLine);
    if (negate) NegateCondition(ifLine);
    if (wrap) ifLine.WrapIfTopLevel();
    ifLine.InsertAt(0, InfixPhrase(kCppAssign));
    ifLine.InsertAt(0, Shared(target));
}

void CompareTruthWithZero(vPhraseList& list, int from) {
    if (from < 0 || list.Count() != from + 2 || !IsOperator(list.At(from), kCppTruth)) return;
    vPhrase* value = list.At(from + 1);
    if (value->kind != kPhraseVariable) return;
    if (static_cast<vCppVariable*>(value)->var.HasTopLevelOperator()) {
        list.InsertAt(from + 1, new vCppPunctuator(kPunctOpen, 1));
        list.Append(new vCppPunctuator(kPunctClose, 1));
    }
    list.Append(InfixPhrase(kCppNotEqual));
    list.Append(new vCppVariable(0));
}

void ConditionToTernary(vPhraseList& ifLine, vCppVariable& target, vCppVariable& a, vCppVariable& b) {
    ConditionToAssignment(ifLine, target, true, false);
    ifLine.Append(InfixPhrase(kCppQuestion));
    ifLine.Append(Shared(a));
    ifLine.Append(InfixPhrase(kCppColon));
    ifLine.Append(Shared(b));
}

bool LineHas(LineList& lines, LineIter line, int code) {
    return line != lines.end() && line->phrases && line->phrases->HasOperator(code);
}

namespace {

bool IsAnyLabel(LineIter line, int32_t* number) { return line->phrases && line->phrases->IsLabel(number); }

}  // namespace

LineIter LabelFrom(LineList& lines, LineIter from, int32_t label) {
    int32_t number = -1;
    for (LineIter at = from; at != lines.end() && IsAnyLabel(at, &number); ++at)
        if (number == label) return at;
    return lines.end();
}

LineIter LabelBefore(LineList& lines, LineIter end, LineIter stop, int32_t label) {
    int32_t number = -1;
    for (LineIter at = end; at != lines.begin() && at != stop;) {
        --at;
        if (at == stop || !IsAnyLabel(at, &number)) break;
        if (number == label) return at;
    }
    return lines.end();
}

void RemoveMergedLabel(StatementList& code, LineIter labelLine, int32_t label, LineIter except) {
    for (LineIter line = code.lines.begin(); line != code.lines.end(); ++line) {
        int32_t target = -1;
        if (line != except && line->phrases && line->phrases->IsGotoLabel(&target) && target == label) return;
    }
    RemoveLine(code, labelLine);
}
