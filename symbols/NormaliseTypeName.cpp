#include <string>
#include <string_view>

#include "support/text.h"
#include "symbols/Declarations.h"

namespace {

bool IsTypeKeyword(std::string_view word) {
    return word == "struct" || word == "class" || word == "enum" || word == "union";
}

using text::IsIdentifierChar;

// The name of an operator whose symbol holds angle brackets ("operator<",
// "operator<<=", "operator->"): its start and length, or npos.
size_t FindAngleOperator(const std::string& name, size_t* length) {
    constexpr std::string_view kWord = "operator";
    for (size_t at = name.find(kWord); at != std::string::npos; at = name.find(kWord, at + 1)) {
        if (at > 0 && IsIdentifierChar(name[at - 1])) continue;
        size_t end = at + kWord.size();
        while (end < name.size() && std::string_view("<>=-").find(name[end]) != std::string_view::npos) ++end;
        if (name.find_first_of("<>", at + kWord.size()) < end) {
            *length = end - at;
            return at;
        }
    }
    return std::string::npos;
}

std::string NormaliseTemplates(const std::string& name);

}  // namespace

// An operator's symbol is not a bracket: the text before and after it is
// normalised on its own.
std::string NormaliseTypeName(const std::string& name) {
    size_t length = 0;
    size_t at = FindAngleOperator(name, &length);
    if (at == std::string::npos) return NormaliseTemplates(name);
    return NormaliseTemplates(name.substr(0, at)) + name.substr(at, length) + NormaliseTypeName(name.substr(at + length));
}

namespace {

// The text is copied piece by piece between the separators '<', '>', ' '
// and ',', tracking the bracket depth. A '>' closing depth 0 ends a template
// name; what follows it is treated as a new name (the text up to its first
// '<' copied as it stands).
std::string NormaliseTemplates(const std::string& name) {
    size_t open = name.find('<');
    if (open == std::string::npos) return name;

    std::string result = name.substr(0, open + 1);
    const size_t n = name.size();
    size_t pos = open + 1;
    int depth = 0;
    while (true) {
        size_t sep = name.find_first_of("<> ,", pos);
        if (sep == std::string::npos) {
            result.append(name, pos, std::string::npos);
            result.append(static_cast<size_t>(depth) + 1, '>');
            break;
        }
        std::string_view piece(name.data() + pos, sep - pos);
        char c = name[sep];
        if (c == ' ') {
            size_t next = name.find_first_not_of(' ', sep);
            if (next == std::string::npos) next = n;
            if (!piece.empty() && !IsTypeKeyword(piece)) {
                result += piece;
                if (next >= n || (name[next] != '*' && name[next] != '&')) result += ' ';
            }
            pos = next;
            continue;
        }
        result += piece;
        result += c;
        pos = sep + 1;
        if (c == '<') {
            ++depth;
        } else if (c == ',') {
            result += ' ';
        } else if (depth > 0) {
            --depth;
        } else {  // the template name is complete; the rest is a name of its own
            size_t nextOpen = name.find('<', pos);
            if (nextOpen == std::string::npos) {
                result.append(name, pos, std::string::npos);
                break;
            }
            result.append(name, pos, nextOpen + 1 - pos);
            pos = nextOpen + 1;
        }
    }
    while (result.find(">>") != std::string::npos) result = text::ReplaceAll(result, ">>", "> >");
    return result;
}

}  // namespace
