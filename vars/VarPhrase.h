// What a variable expression needs of the phrase side (statements and their
// rendering, built on top of the variable model): a phrase list that a leaf
// stands for, and an object that makes such a list on demand.
#pragma once

#include <string>

class Var;

// A list of phrases held by a leaf (a call with its arguments, a conditional
// expression split into phrases). The leaf owns the list: deleting it
// releases the list's references to its phrases.
class VarPhraseList {
public:
    virtual ~VarPhraseList() = default;
    // The rendered text of the list.
    virtual std::string Text() = 0;
    // A new list holding further references to the same phrases (what copying
    // the leaf gives the copy).
    virtual VarPhraseList* Copy() const = 0;
    // Encloses the whole list in one pair of parentheses.
    virtual void Wrap() = 0;
    // A variable named `name` inside the list: true and the element, else false.
    virtual bool FindVariable(const std::string& name, Var** found) = 0;
};

// Makes the phrase list of a leaf when it is first printed (a call whose
// result is used where the register is read). Not owned by the leaf.
class VarPhraseSource {
public:
    virtual VarPhraseList* MakePhraseList() = 0;

protected:
    ~VarPhraseSource() = default;
};
