// Bounds the nesting of phrase lists that printing and the broadcasts walk
// through: a list inside a variable inside a call inside a list ... A walk
// that reaches the limit stops there (printing shows "..."), with one warning
// per outermost walk.
#pragma once

class PhraseDepth {
public:
    static constexpr int kMaxDepth = 200;

    PhraseDepth();
    ~PhraseDepth();
    PhraseDepth(const PhraseDepth&) = delete;
    PhraseDepth& operator=(const PhraseDepth&) = delete;

    // The walk is deeper than kMaxDepth lists; the first time in a walk a
    // warning is logged.
    bool Exceeded() const { return exceeded_; }

private:
    bool exceeded_ = false;
};

// What a cut part prints.
inline constexpr char kCutText[] = "...";
