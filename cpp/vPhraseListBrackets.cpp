// Bracket arithmetic of a phrase list: a run of "(" is one opening group
// (a punctuator holding a count), a run of ")" one closing group.
#include "cpp/Phrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"

namespace {

vCppPunctuator* Group(vPhrase* phrase, int32_t code) {
    if (phrase->kind != kPhrasePunctuator) return nullptr;
    auto* punctuator = static_cast<vCppPunctuator*>(phrase);
    return punctuator->code == code && punctuator->count != 0 ? punctuator : nullptr;
}

// Brackets a phrase opens (positive) or closes (negative).
int32_t DepthChange(vPhrase* phrase) {
    if (vCppPunctuator* open = Group(phrase, kPunctOpen)) return open->count;
    if (vCppPunctuator* close = Group(phrase, kPunctClose)) return -close->count;
    return 0;
}

// An operator outside all brackets of the phrase itself.
bool JoinsAtItsLevel(vPhrase* phrase) {
    if (phrase->kind == kPhraseOperator) return static_cast<vCppOperator*>(phrase)->infix != 0;
    if (phrase->kind == kPhraseVariable) return static_cast<vCppVariable*>(phrase)->var.HasTopLevelOperator();
    return false;
}

}  // namespace

void vPhraseList::OpenBrackets(int n) {
    if (!phrases.empty()) {
        if (vCppPunctuator* open = Group(phrases.front(), kPunctOpen)) {
            open->count += n;
            return;
        }
    }
    InsertAt(0, new vCppPunctuator(kPunctOpen, n));
}

void vPhraseList::CloseBrackets(int n) {
    if (!phrases.empty()) {
        if (vCppPunctuator* close = Group(phrases.back(), kPunctClose)) {
            close->count += n;
            return;
        }
    }
    Append(new vCppPunctuator(kPunctClose, n));
}

bool vPhraseList::IsWrapped() const {
    return !phrases.empty() && Group(phrases.front(), kPunctOpen) && Group(phrases.back(), kPunctClose);
}

bool vPhraseList::WrapIfTopLevel() {
    int32_t depth = 0;
    bool closedEarly = false;  // the depth came back to 0 before the last phrase
    for (size_t i = 0; i < phrases.size(); ++i) {
        vPhrase* phrase = phrases[i];
        if (depth == 0 && JoinsAtItsLevel(phrase)) {
            Wrap();
            return true;
        }
        depth += DepthChange(phrase);
        if (depth <= 0 && i + 1 < phrases.size()) closedEarly = true;
    }
    if (phrases.empty() || closedEarly || depth != 0) return false;
    vCppPunctuator* open = Group(phrases.front(), kPunctOpen);
    return open && open->count == 1;
}

void vPhraseList::StripOuter() {
    if (phrases.empty()) return;
    if (vCppPunctuator* open = Group(phrases.front(), kPunctOpen)) {
        if (--open->count == 0) RemoveAt(0);
    }
    if (phrases.empty()) return;
    if (vCppPunctuator* close = Group(phrases.back(), kPunctClose)) {
        if (--close->count == 0) RemoveAt(Count() - 1);
    }
}
