#include "decompiler/BodyLines.h"

#include <algorithm>
#include <iterator>

#include "cpp/StatementList.h"

std::string BodyLine(int32_t depth, const std::string& text) {
    std::string line(depth < 0 ? 0 : std::min<size_t>(size_t(depth) + 1, kBodyLineMax), '\t');
    line.append(text, 0, kBodyLineMax - line.size());
    return line;
}

std::vector<std::string> BodyLines(const StatementList& code) {
    std::vector<std::string> lines;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();) {
        auto next = std::next(line);
        std::string text = LineText(line, code.lines.cend(), &next);
        lines.push_back(BodyLine(line->depth, text));
        // A line always moves the walk on.
        line = next == line ? std::next(line) : next;
    }
    return lines;
}
