// What the lines after a temporary's assignment do with it: the mentions in
// its block, how often a line reads it, and whether its value calls
// something (a value that must not be computed twice).
#pragma once

#include <string>
#include <vector>

#include "rewrites/LineQueries.h"

class vPhraseList;

struct TemporaryMention {
    int code;       // UsageOf's code (1 to 4)
    LineIter line;
};

// The lines after `line` that mention `name`, while the depth is at least
// the line's own, in order.
std::vector<TemporaryMention> MentionsAfter(LineList& lines, LineIter line, const std::string& name);

// Whether a line is `name = k` with k a constant.
bool IsConstantStore(vPhraseList& phrases, const std::string& name);

// How many elements of the list print as `name` (as FindVariable finds
// them: not after "->" or ".", also inside nested lists and arguments).
// `first`: only the phrases from that index on (the right side of an
// assignment from 2).
int CountMentions(vPhraseList& phrases, const std::string& name, int first = 0);

// Whether the list calls something, directly or inside its values.
bool HasAnyCall(vPhraseList& phrases);
