// Passes of group "c04" that rebuild || and && from a test that jumps over
// or into a second test: `if(a) goto l; if(b) l: s;` and
// `if(a) goto l; if(b) s; l:`.
#include "cpp/StatementList.h"
#include "cpp/vPhraseList.h"
#include "rewrites/ConditionRewrites.h"
#include "rewrites/LineQueries.h"
#include "rewrites/RewritePasses.h"
#include "vars/CppOperatorCode.h"

namespace {

// `if(a) goto l;` followed by a second `if` at the first one's depth.
struct GotoThenIf {
    LineIter jump;
    int32_t label = -1;
    LineIter second;
};

bool MatchGotoThenIf(LineList& lines, LineIter test, GotoThenIf& match) {
    if (!LineHas(lines, test, kCppIf)) return false;
    match.jump = std::next(test);
    if (match.jump == lines.end() || !match.jump->phrases || !match.jump->phrases->IsGotoLabel(&match.label) ||
        match.jump->depth <= test->depth)
        return false;
    match.second = std::next(match.jump);
    return LineHas(lines, match.second, kCppIf) && match.second->depth == test->depth;
}

// The second test and the goto go; the label goes unless another goto
// still jumps to it.
void RemoveMerged(StatementList& code, const GotoThenIf& match, LineIter labelLine) {
    RemoveMergedLabel(code, labelLine, match.label, match.jump);
    RemoveLine(code, match.second);
    RemoveLine(code, match.jump);
}

bool MergeOrAt(StatementList& code, LineIter test) {
    LineList& lines = code.lines;
    GotoThenIf match;
    if (!MatchGotoThenIf(lines, test, match)) return false;
    // The label opens the second test's body.
    LineIter labelLine = LabelFrom(lines, std::next(match.second), match.label);
    if (labelLine == lines.end()) return false;
    MergeConditions(*test->phrases, *match.second->phrases, true, NegateSide::kNone);
    RemoveMerged(code, match, labelLine);
    return true;
}

bool MergeAndAt(StatementList& code, LineIter test) {
    LineList& lines = code.lines;
    GotoThenIf match;
    if (!MatchGotoThenIf(lines, test, match)) return false;
    // The label follows the second test's statement: after its body, or at
    // the start of its else branch.
    LineIter end = BlockEndSame(lines, match.second);
    LineIter labelLine = lines.end();
    if (LineHas(lines, end, kCppElse)) {
        if (end->depth != match.second->depth) return false;
        labelLine = LabelFrom(lines, std::next(end), match.label);
    } else {
        labelLine = LabelBefore(lines, end, match.second, match.label);
        if (labelLine == lines.end()) labelLine = LabelFrom(lines, end, match.label);
    }
    if (labelLine == lines.end()) return false;
    MergeConditions(*test->phrases, *match.second->phrases, false, NegateSide::kFirst);
    RemoveMerged(code, match, labelLine);
    return true;
}

// After a merge the walk steps back over the test and goto before it: a
// chain `if(a) goto l; if(b) goto l; if(c) l: s;` joins from its end, once
// the label belongs to the first goto alone. Every merge removes two lines
// or more and steps back two, so the walk ends.
bool MergeEach(StatementList& code, bool (*mergeAt)(StatementList&, LineIter)) {
    bool changed = false;
    for (LineIter line = code.lines.begin(); line != code.lines.end();) {
        if (!mergeAt(code, line)) {
            ++line;
            continue;
        }
        changed = true;
        for (int back = 0; back < 2 && line != code.lines.begin(); ++back) --line;
    }
    return changed;
}

}  // namespace

bool MergeGotoOr(RewriteFunction& function) { return MergeEach(function.code, MergeOrAt); }

bool MergeGotoAnd(RewriteFunction& function) { return MergeEach(function.code, MergeAndAt); }
