#include "names/TypeText.h"

#include <string_view>

#include "names/DeclarationText.h"
#include "support/text.h"

namespace names {
namespace {

using text::IsIdentifierChar;

// The text ends with the word `word` (not the tail of a longer identifier).
bool EndsWithWord(std::string_view text, std::string_view word) {
    return text::EndsWith(text, word) &&
           (text.size() == word.size() || !IsIdentifierChar(text[text.size() - word.size() - 1]));
}

// The text begins with the word `word`.
bool StartsWithWord(std::string_view text, std::string_view word) {
    return text::StartsWith(text, word) && (text.size() == word.size() || !IsIdentifierChar(text[word.size()]));
}

// The element count written between the brackets; 0 when none is given.
int ReadCount(std::string_view digits) {
    int count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        if (count > 100000000) return count;  // a count this large is damage; keep it bounded
        count = count * 10 + (c - '0');
    }
    return count;
}

// A quoted compiler name: the text from its first backquote (for a table
// emitted for a base, only the `vftable' part).
int ClassifyQuoted(std::string& t, bool tableForBase) {
    size_t open = t.find('`');
    if (open != std::string::npos) t.erase(0, open);
    if (tableForBase) {
        size_t close = t.find('\'');
        if (close != std::string::npos) t.erase(close + 1);
        return kLevelVftable;
    }
    if (t == "`string'") return kLevelString;
    if (t == "`vftable'") return kLevelVftable;
    if (t == "`RTTI Type Descriptor'") return kLevelRttiDescriptor;
    return kLevelQuoted;
}

// Takes the qualifier `word` (const or volatile) that belongs to this level.
// Below a pointer or reference level only the qualifier of what it points to
// is taken ("char const * *" leaves "char const *" for the next level).
bool TakeQualifier(std::string& t, std::string_view word, bool declarator) {
    std::string trimmed = TrimRight(t);
    if (declarator && EndsWithWord(trimmed, word)) {
        t = trimmed.substr(0, trimmed.size() - word.size());
        return true;
    }
    return (!declarator || t.find_first_of("*&") == std::string::npos) && RemoveWord(t, word);
}

// Keywords, `const`, `volatile` and the compiler's sized integer names.
void CleanBaseText(std::string& t, DeclaratorLevel& result) {
    bool declarator = result.level == kLevelPointer || result.level == kLevelReference;
    // Two rounds: the qualifiers may stand in either order ("const volatile").
    for (int round = 0; round < 2; ++round) {
        if (TakeQualifier(t, "const", declarator)) result.isConst = 1;
        if (TakeQualifier(t, "volatile", declarator)) result.isVolatile = 1;
    }
    std::string collapsed;
    for (char c : t) {
        bool blank = c == ' ' || c == '\t';
        if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed += blank ? ' ' : c;
    }
    t = Trim(collapsed);
    ReplaceWord(t, "__int64", "long long");
    ReplaceWord(t, "__int32", "long");
    ReplaceWord(t, "__int16", "short");
    ReplaceWord(t, "__int8", "char");
    if (t == "unsigned") t = "unsigned long";
}

}  // namespace

std::string RemoveMemberClass(std::string& t) {
    std::string trimmed = TrimRight(t);
    if (!text::EndsWith(trimmed, "::")) return {};
    int end = static_cast<int>(trimmed.size()) - 2;
    std::string owner = NameBefore(trimmed, end);
    t = trimmed.substr(0, static_cast<size_t>(end) - owner.size());
    return owner;
}

DeclaratorLevel ClassifyTypeText(std::string& text, bool tableForBase) {
    DeclaratorLevel result;
    std::string t = Trim(text);
    if (t.empty() || t == "void") {
        result.level = kLevelVoid;
        text = "void";
        return result;
    }
    if (EndsWithWord(t, "volatile")) t = TrimRight(std::string_view(t).substr(0, t.size() - 8));
    if (EndsWithWord(t, "const")) t = TrimRight(std::string_view(t).substr(0, t.size() - 5));

    const char last = t.empty() ? '\0' : t.back();
    if (last == ')') {
        result.level = kLevelFunction;
        text = t;
        return result;  // the function text is read as a whole
    }
    if (last == ']') {
        size_t open = t.rfind('[');
        if (open == std::string::npos) open = t.size() - 1;
        result.level = kLevelArray;
        result.count = ReadCount(std::string_view(t).substr(open + 1));
        t.erase(open);
    } else if (last == '*') {
        result.level = kLevelPointer;
        t.pop_back();
        result.memberClass = RemoveMemberClass(t);
    } else if (text::StartsWith(t, "LP")) {
        result.level = kLevelName;
    } else if (last == '&') {
        result.level = kLevelReference;
        t.pop_back();
    } else if (last == '\'' || tableForBase) {
        result.level = ClassifyQuoted(t, tableForBase);
        text = t;
        return result;
    } else if (StartsWithWord(t, "struct")) {
        result.level = kLevelStruct;
        t.erase(0, 6);
    } else if (StartsWithWord(t, "class")) {
        result.level = kLevelClass;
        t.erase(0, 5);
    } else if (StartsWithWord(t, "union")) {
        result.level = kLevelUnion;
        t.erase(0, 5);
    } else if (StartsWithWord(t, "enum")) {
        result.level = kLevelEnum;
        t.erase(0, 4);
    }
    CleanBaseText(t, result);
    text = t;
    return result;
}

}  // namespace names
