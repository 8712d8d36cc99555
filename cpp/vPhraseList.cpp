#include "cpp/vPhraseList.h"

int vPhrase::FindVariable(const std::string&, Var** found) {
    *found = nullptr;
    return 0;
}

vPhraseList::~vPhraseList() { Clear(); }

void vPhraseList::Append(vPhrase* phrase) { phrases.push_back(phrase); }

void vPhraseList::Clear() {
    for (vPhrase* phrase : phrases) phrase->Release();
    phrases.clear();
}

std::string vPhraseList::Text() {
    std::string text;
    for (vPhrase* phrase : phrases) text += phrase->Text();
    if (semicolon) text += ';';
    return text;
}

VarPhraseList* vPhraseList::Copy() const {
    auto* copy = new vPhraseList;
    for (vPhrase* phrase : phrases) {
        phrase->AddRef();
        copy->phrases.push_back(phrase);
    }
    copy->semicolon = semicolon;
    copy->lineMark = lineMark;
    copy->label = label;
    return copy;
}

void vPhraseList::Wrap() {}

bool vPhraseList::FindVariable(const std::string&, Var** found) {
    *found = nullptr;
    return false;
}
