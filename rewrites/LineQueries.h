// Walks over a function's lines that the rewrite passes share. Lines of depth
// -1 take no part in nesting: every depth walk passes over them. `lines.end()`
// stands for the head before the first line where a query starts "from the
// head", and for "none" in an answer.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "cpp/StatementList.h"

class Var;

using LineList = std::list<StatementLine>;
using LineIter = LineList::iterator;

// The line after `line`, the first line after the head.
inline LineIter NextLine(LineList& lines, LineIter line) {
    return line == lines.end() ? lines.begin() : std::next(line);
}

// Removes a line and releases its phrases; answers the line after it. The
// list's insertion point moves to the line before when it stood on it.
LineIter RemoveLine(StatementList& code, LineIter line);

struct LineUse {
    int code = 0;     // UsageOf's code; 0 with no line
    LineIter line;    // lines.end() when none
    Var* var = nullptr;
};

// The first line after `line` (the head: lines.end()) that mentions `name`,
// walking while the depth is at least `depth`.
LineUse FindUse(LineList& lines, LineIter line, const std::string& name, int32_t depth);

// From `line` itself on: the code of the last mention of `name`, stopping
// after a mention at depth 0; `smallestDepth` receives the smallest depth met
// up to that mention.
int LaterUse(LineList& lines, LineIter line, const std::string& name, int32_t* smallestDepth);

// The first later line whose depth is below `depth` (BlockEnd), respectively
// at most the line's own (BlockEndSame); `passed` counts the lines in between.
LineIter BlockEnd(LineList& lines, LineIter line, int32_t depth, int* passed = nullptr);
LineIter BlockEndSame(LineList& lines, LineIter line, int* passed = nullptr);

// Every following line deeper than `line`, up to the first one at its depth
// or shallower, rises one level.
void LiftBody(LineList& lines, LineIter line);

// The nearest earlier line one level shallower, when it is a "case " or
// "default:" line; lines.end() otherwise.
LineIter EnclosingCase(LineList& lines, LineIter line);

// From `line` on over lines of the same depth: whether one ends a `for` header.
bool InForHeader(LineList& lines, LineIter line);

// The line of the statement that begins at `instruction` (see the .cpp);
// lines.end() when none.
LineIter FindLineByStart(LineList& lines, int32_t instruction);

// From `line` itself on: the first line that calls `name`, as one of its
// phrases or inside the nested phrase lists of its variables and arguments
// (searched to a bounded depth); lines.end() when none.
LineIter FindLineWithCall(LineList& lines, LineIter line, const std::string& name);

// Whether a phrase list calls `name` (the search of FindLineWithCall).
bool ListHasCall(vPhraseList& phrases, const std::string& name);
