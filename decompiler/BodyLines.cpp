#include "decompiler/BodyLines.h"

#include <algorithm>
#include <iterator>

#include "cpp/StatementList.h"

std::string BodyLine(int32_t depth, const std::string& text) {
    std::string line(depth < 0 ? 0 : std::min<size_t>(size_t(depth) + 1, kBodyLineMax), '\t');
    line.append(text, 0, kBodyLineMax - line.size());
    return line;
}

namespace {

struct DepthLine {
    int32_t depth;
    std::string text;
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A body that needs braces: more than one line (two statements, or a nested
// compound whose `else` must not bind to the wrong `if`), or any switch body.
// The bodies of case labels stay bare; the next label ends them.
bool NeedsBraces(const std::vector<DepthLine>& lines, size_t head, size_t bodyEnd) {
    const std::string& text = lines[head].text;
    if (StartsWith(text, "case ") || StartsWith(text, "default:")) return false;
    return bodyEnd - head > 2 || StartsWith(text, "switch");
}

// Whether lines[at] lies in the body of a line at `depth`: it is deeper, or
// it is a label followed by a deeper line.
bool InBody(const std::vector<DepthLine>& lines, size_t at, size_t to, int32_t depth) {
    for (; at < to; ++at) {
        if (lines[at].depth >= 0) return lines[at].depth > depth;
    }
    return false;
}

// Writes lines[from, to) with braces around every body that needs them.
void EmitWithBraces(const std::vector<DepthLine>& lines, size_t from, size_t to, std::vector<std::string>* out) {
    for (size_t i = from; i < to;) {
        const int32_t depth = lines[i].depth;
        out->push_back(BodyLine(depth, lines[i].text));
        size_t bodyEnd = i + 1;
        // Labels print at the left margin (below level 0) and have no body;
        // inside a body they belong to it.
        while (depth >= 0 && bodyEnd < to && InBody(lines, bodyEnd, to, depth)) ++bodyEnd;
        if (bodyEnd == i + 1) {
            ++i;
            continue;
        }
        const bool braces = NeedsBraces(lines, i, bodyEnd);
        if (braces) out->push_back(BodyLine(depth, "{"));
        EmitWithBraces(lines, i + 1, bodyEnd, out);
        if (braces) out->push_back(BodyLine(depth, "}"));
        i = bodyEnd;
    }
}

}  // namespace

std::vector<std::string> BodyLines(const StatementList& code) {
    std::vector<DepthLine> texts;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();) {
        auto next = std::next(line);
        std::string text = LineText(line, code.lines.cend(), &next);
        texts.push_back({line->depth, std::move(text)});
        // A line always moves the walk on.
        line = next == line ? std::next(line) : next;
    }
    std::vector<std::string> lines;
    EmitWithBraces(texts, 0, texts.size(), &lines);
    return lines;
}
