/*
 * Keeps a line's phrases, holding one reference per entry, and broadcasts text, lookup, refresh,
 * preparing and this-simplification to them. Each broadcast checks PhraseDepth first. When the
 * nesting is exceeded, Text answers kCutText, FindVariable answers false with a null result, and
 * the others do nothing.
 */
#include "cpp/vPhraseList.h"

#include <algorithm>

#include "cpp/Phrases.h"
#include "cpp/PhraseDepth.h"
#include "cpp/StatementContext.h"

vPhraseList::~vPhraseList() { Clear(); }

void vPhraseList::Append(vPhrase* phrase) {
    if (phrase) phrases.push_back(phrase);
}

void vPhraseList::InsertAt(int index, vPhrase* phrase) {
    if (!phrase) return;
    // Out-of-range indices are clamped, so -1 inserts at the front and any index past the end
    // appends. A null phrase is dropped and nothing is inserted.
    index = std::clamp(index, 0, Count());
    phrases.insert(phrases.begin() + index, phrase);
}

void vPhraseList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    vPhrase* phrase = phrases[size_t(index)];
    phrases.erase(phrases.begin() + index);
    phrase->Release();
}

void vPhraseList::Clear() {
    // Emptied first: releasing a phrase must never find it still listed.
    std::vector<vPhrase*> released;
    released.swap(phrases);
    for (vPhrase* phrase : released) phrase->Release();
}

void vPhraseList::AppendAll(const vPhraseList& other) { InsertAll(Count(), other); }

void vPhraseList::InsertAll(int index, const vPhraseList& other) {
    // The snapshot and its references are taken before inserting. This lets AppendAll(*this)
    // double the list without reading a vector that is growing.
    std::vector<vPhrase*> added = other.phrases;  // `other` may be this list
    for (vPhrase* phrase : added) phrase->AddRef();
    index = std::clamp(index, 0, Count());
    phrases.insert(phrases.begin() + index, added.begin(), added.end());
}

std::string vPhraseList::Text() {
    PhraseDepth depth;
    if (depth.Exceeded()) return kCutText;
    std::string text;
    for (vPhrase* phrase : phrases) text += phrase->Text();
    if (semicolon) text += ';';
    return text;
}

VarPhraseList* vPhraseList::Copy() const {
    auto* copy = new vPhraseList;
    copy->AppendAll(*this);
    copy->semicolon = semicolon;
    copy->lineMark = lineMark;
    copy->label = label;
    return copy;
}

void vPhraseList::Wrap() {
    OpenBrackets(1);
    CloseBrackets(1);
}

bool vPhraseList::FindVariable(const std::string& name, Var** found) {
    PhraseDepth depth;
    if (!depth.Exceeded())
        for (vPhrase* phrase : phrases)
            if (phrase->FindVariable(name, found)) return true;
    *found = nullptr;
    return false;
}

int vPhraseList::RefreshAll() {
    PhraseDepth depth;
    if (depth.Exceeded()) return 0;
    int changed = 0;
    for (vPhrase* phrase : phrases) changed |= phrase->Refresh();  // every phrase drops its stale text
    return changed;
}

void vPhraseList::PrepareAll() {
    PhraseDepth depth;
    if (depth.Exceeded()) return;
    for (size_t i = 0; i < phrases.size(); ++i) {
        bool object = phrases[i]->Prepare() != 0;
        // Once CurrentFreshStart reports true after a Prepare, the remaining phrases are left
        // unprepared.
        if (CurrentFreshStart()) return;
        // An object, not a pointer: its member is reached with ".".
        if (object && i + 1 < phrases.size() && phrases[i + 1]->kind == kPhraseOperator) {
            auto* accessor = static_cast<vCppOperator*>(phrases[i + 1]);
            // Example: in `p->m`, if p prepares as a structure with no cast prefix, the following
            // arrow becomes kCppDot with infix cleared, and the line prints `p.m`.
            if (accessor->code == kCppArrow) {
                accessor->code = kCppDot;
                accessor->infix = 0;
            }
        }
    }
}

int vPhraseList::SimplifyThisAll() {
    PhraseDepth depth;
    if (depth.Exceeded()) return 0;
    int changed = 0;
    for (vPhrase* phrase : phrases) changed |= phrase->SimplifyThis();
    return changed;
}
