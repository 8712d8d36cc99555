// The lines of a function's body as the function writer prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StatementList;

// The longest line written: a line buffer of 2048 characters with its end mark.
constexpr size_t kBodyLineMax = 2047;

// A tab per level and one more (none below level 0), then the statement's
// text; cut to kBodyLineMax characters.
std::string BodyLine(int32_t depth, const std::string& text);
// Every line of the statements in order (a `for` header takes several).
std::vector<std::string> BodyLines(const StatementList& code);
