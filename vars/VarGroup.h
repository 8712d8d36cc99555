// A chain made one leaf: the leaf's phrase list prints the chain, in
// parentheses once wrapped. It lets a group carry a prefix of its own where
// the head's prefix slot is taken (`-(~a)`) and brackets a chain whose head
// carries a prefix (`(-a + b) * c`), which "(" on the head cannot do: the
// prefix prints before the head's parentheses.
#pragma once

#include <string>

#include "vars/Var.h"

class VarGroup : public VarPhraseList {
public:
    explicit VarGroup(Var chain) : chain_(std::move(chain)) {}

    std::string Text() override {
        if (!wrapped_) return chain_.Text();
        std::string text(1, '(');
        text += chain_.Text();
        text += ')';
        return text;
    }
    VarPhraseList* Copy() const override {
        auto* copy = new VarGroup(chain_);
        copy->wrapped_ = wrapped_;
        return copy;
    }
    // One pair is all a group leaf ever needs.
    void Wrap() override { wrapped_ = true; }
    bool FindVariable(const std::string& name, Var** found) override { return chain_.FindVariable(name, found); }

private:
    Var chain_;
    bool wrapped_ = false;
};
