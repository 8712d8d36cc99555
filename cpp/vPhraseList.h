// A list of phrases: the words of one rendered line, with its semicolon
// flag, its line mark and label. The list holds one reference to each phrase;
// putting a phrase into a second list takes another. It is also the phrase
// list a variable expression's leaf may carry (vars/VarPhrase.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpp/vPhrase.h"
#include "vars/VarPhrase.h"

class vCppVariable;

enum LineMark : int32_t {
    kLinePlain = 0,
    kLineLabelled = 1,  // the statement carries `label`
    kLineForEnd = 2,    // last line of a `for` header
    kLineAsm = 3,       // a line of an inline-assembler block
};

class vPhraseList : public VarPhraseList {
public:
    vPhraseList() = default;
    vPhraseList(const vPhraseList&) = delete;
    vPhraseList& operator=(const vPhraseList&) = delete;
    ~vPhraseList() override;  // releases every phrase

    // --- contents (Append and InsertAt take over the caller's reference;
    // indices out of range are clamped, RemoveAt ignores them) ------------
    void Append(vPhrase* phrase);
    void InsertAt(int index, vPhrase* phrase);
    void RemoveAt(int index);  // releases
    void Clear();              // releases all
    // Copies the phrases of `other`, taking a reference to each.
    void AppendAll(const vPhraseList& other);
    void InsertAll(int index, const vPhraseList& other);
    int Count() const { return int(phrases.size()); }
    vPhrase* At(int index) const { return phrases[size_t(index)]; }

    // The phrases' texts, then ";" when the semicolon flag is set.
    std::string Text() override;
    VarPhraseList* Copy() const override;
    void Wrap() override;
    bool FindVariable(const std::string& name, Var** found) override;

    // --- brackets -----------------------------------------------------------
    void OpenBrackets(int n);
    void CloseBrackets(int n);
    bool IsWrapped() const;
    // Wraps the list when an operator lies outside all brackets; true when it
    // wrapped or the list was already wrapped as a whole.
    bool WrapIfTopLevel();
    void StripOuter();

    // --- queries ------------------------------------------------------------
    bool HasOperator(int code) const;
    bool IsGotoLabel(int32_t* label) const;
    bool IsLabel(int32_t* label) const;
    // Exactly variable, " = ", variable.
    bool IsVarOpVar(vCppVariable** a, vCppVariable** b) const;

    // --- broadcasts ---------------------------------------------------------
    int RefreshAll();
    void PrepareAll();
    int SimplifyThisAll();
    // Folds `A ? B : 0` (six phrases, A, B and 0 at 1, 3 and 5), where B is A
    // seen through a base or its virtual-table pointer, into `var`, which
    // keeps its kind. On success the list is destroyed (the caller must not
    // use it again) and true answered: through `var` when it is `var`'s own
    // phrase list, else deleted (it must then be a list the caller owns).
    bool SimplifyConditional(Var& var);

    std::vector<vPhrase*> phrases;
    int32_t semicolon = 0;
    int32_t lineMark = kLinePlain;
    int32_t label = -1;
};
