/*
 * Implements the line walks shared by the rewrite passes: depth-bounded searches for mentions of a
 * name, block ends, the enclosing case line, `for` header tests, the search for a statement's line
 * by instruction, and a call search that descends into phrase lists nested in variables. Depth
 * tests skip lines of depth -1, but their phrases are still searched for mentions. Walks that
 * start from the head go through NextLine, so lines.end() stands before the first line.
 */
#include "rewrites/LineQueries.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "vars/Var.h"

namespace {

// Nested phrase lists deeper than this are not searched for calls.
constexpr int kMaxCallSearchDepth = 32;

// Declared ahead because HasCall and the two helpers below call each other.
bool HasCall(vPhraseList& phrases, const std::string& name, int depth);

// The head and every element chained through `next` may hold a nested list; each nesting adds one
// to the depth that HasCall bounds.
bool VarHasCall(Var& var, const std::string& name, int depth) {
    for (Var* element = &var; element; element = element->next)
        if (vPhraseList* nested = PhraseListOf(*element))
            if (HasCall(*nested, name, depth + 1)) return true;
    return false;
}

// A call matches by its own name before its arguments are searched; arguments keep the same depth,
// since only nested lists count toward the bound.
bool PhraseHasCall(vPhrase* phrase, const std::string& name, int depth) {
    if (phrase->kind == kPhraseVariable) return VarHasCall(static_cast<vCppVariable*>(phrase)->var, name, depth);
    if (phrase->kind != kPhraseCall) return false;
    auto* call = static_cast<vCppFunctionCall*>(phrase);
    if (call->name == name) return true;
    for (vPhrase* argument : call->arguments)
        if (PhraseHasCall(argument, name, depth)) return true;
    return false;
}

bool HasCall(vPhraseList& phrases, const std::string& name, int depth) {
    // Beyond the bound the search answers false, as if there were no call.
    if (depth > kMaxCallSearchDepth) return false;
    for (vPhrase* phrase : phrases.phrases)
        if (PhraseHasCall(phrase, name, depth)) return true;
    return false;
}

bool HasKeyword(const vPhraseList* phrases, int code) { return phrases && phrases->HasOperator(code); }

}  // namespace

LineIter RemoveLine(StatementList& code, LineIter line) {
    // An insertion point on the erased line would dangle, so it moves to the line before, or to
    // lines.end() (the head) when the first line goes.
    if (code.insertAt == line) code.insertAt = line == code.lines.begin() ? code.lines.end() : std::prev(line);
    delete line->phrases;
    return code.lines.erase(line);
}

bool ListHasCall(vPhraseList& phrases, const std::string& name) { return HasCall(phrases, name, 0); }

LineUse FindUse(LineList& lines, LineIter line, const std::string& name, int32_t depth) {
    LineUse use;
    use.line = lines.end();
    for (LineIter at = NextLine(lines, line); at != lines.end(); ++at) {
        // The walk ends at the first line shallower than `depth`: searching at depth 2 stops at a
        // depth-1 line.
        if (at->depth != -1 && at->depth < depth) break;
        if (!at->phrases) continue;
        Var* found = nullptr;
        int code = UsageOf(*at->phrases, name, &found);
        if (code != kUseNone) {
            use.code = code;
            use.line = at;
            use.var = found;
            break;
        }
    }
    return use;
}

int LaterUse(LineList& lines, LineIter line, const std::string& name, int32_t* smallestDepth) {
    int code = kUseNone;
    // `recorded` keeps the smallest depth as it was at the latest mention. With depths 3, 1, 2
    // (mention), 0, the answer is 1, and the later depth-0 line does not count.
    int32_t smallest = INT32_MAX;
    int32_t recorded = INT32_MAX;
    for (LineIter at = line; at != lines.end(); ++at) {
        if (at->depth != -1 && at->depth < smallest) smallest = at->depth;
        if (!at->phrases) continue;
        Var* found = nullptr;
        int usage = UsageOf(*at->phrases, name, &found);
        if (usage == kUseNone) continue;
        code = usage;
        recorded = smallest;
        if (at->depth == 0) break;
    }
    if (smallestDepth) *smallestDepth = recorded;
    return code;
}

LineIter BlockEnd(LineList& lines, LineIter line, int32_t depth, int* passed) {
    int count = 0;
    LineIter at = NextLine(lines, line);
    // For a depth-2 end with following depths 3, 3, 1, the answer is the depth-1 line and `passed`
    // is 2.
    for (; at != lines.end(); ++at, ++count)
        if (at->depth != -1 && at->depth < depth) break;
    if (passed) *passed = count;
    return at;
}

LineIter BlockEndSame(LineList& lines, LineIter line, int* passed) {
    int count = 0;
    LineIter at = NextLine(lines, line);
    for (; at != lines.end(); ++at, ++count)
        if (at->depth != -1 && at->depth <= line->depth) break;
    if (passed) *passed = count;
    return at;
}

void LiftBody(LineList& lines, LineIter line) {
    for (LineIter at = std::next(line); at != lines.end(); ++at) {
        if (at->depth == -1) continue;
        if (at->depth <= line->depth) break;
        --at->depth;
    }
}

LineIter EnclosingCase(LineList& lines, LineIter line) {
    const int32_t wanted = line->depth - 1;
    for (LineIter at = line; at != lines.begin();) {
        --at;
        // Lines at any other depth, shallower ones included, are passed over. Only the first line
        // at exactly one level up is tested, and it must be a case or default line.
        if (at->depth != wanted) continue;
        if (HasKeyword(at->phrases, kCppCase) || HasKeyword(at->phrases, kCppDefault)) return at;
        break;
    }
    return lines.end();
}

bool InForHeader(LineList& lines, LineIter line) {
    for (LineIter at = line; at != lines.end() && at->depth == line->depth; ++at)
        if (at->phrases && at->phrases->lineMark == kLineForEnd) return true;
    return false;
}

LineIter FindLineByStart(LineList& lines, int32_t instruction) {
    bool covered = false;
    for (LineIter at = lines.begin(); at != lines.end(); ++at) {
        if (at->start == instruction) return at;
        // `covered` means an earlier line's range holds the instruction strictly inside it. The
        // first later line past the instruction is taken when the next line with a nonzero start
        // begins after it, or when no such line follows.
        if (covered && at->start > instruction) {
            // A later line that begins no later than this one holds the
            // statement that comes first.
            LineIter following = std::next(at);
            while (following != lines.end() && following->start == 0) ++following;
            if (following == lines.end() || following->start > at->start) return at;
        }
        if (at->start < instruction && at->end > instruction) covered = true;
    }
    return lines.end();
}

LineIter FindLineWithCall(LineList& lines, LineIter line, const std::string& name) {
    for (LineIter at = line; at != lines.end(); ++at)
        if (at->phrases && ListHasCall(*at->phrases, name)) return at;
    return lines.end();
}
