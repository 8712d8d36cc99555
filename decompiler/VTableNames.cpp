// Decorated names of virtual-function tables. A qualified name decorates as
// its components from the innermost outwards, each followed by "@", the list
// closed by "@"; a name met before in the same scope becomes its digit (the
// first ten names only). A template component is "?$" + name + "@", then each
// argument, then "@"; its arguments form a scope of their own that starts
// with the template's name.
#include "decompiler/VTableNames.h"

#include <cctype>
#include <vector>

#include "host/area.h"
#include "host/names.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeUDT.h"

namespace vtables {

namespace {

constexpr size_t kMaxSymbolLength = 4096;
constexpr size_t kMaxBackReferences = 10;

struct BasicName {
    const char* name;
    const char* code;
};
const BasicName kBasicNames[] = {
    {"void", "X"},           {"char", "D"},           {"signed char", "C"},      {"unsigned char", "E"},
    {"short", "F"},          {"short int", "F"},      {"unsigned short", "G"},   {"unsigned short int", "G"},
    {"int", "H"},            {"signed int", "H"},     {"signed", "H"},           {"unsigned int", "I"},
    {"unsigned", "I"},       {"long", "J"},           {"long int", "J"},         {"unsigned long", "K"},
    {"unsigned long int", "K"}, {"float", "M"},       {"double", "N"},           {"long double", "O"},
    {"bool", "_N"},          {"__int64", "_J"},       {"long long", "_J"},       {"unsigned __int64", "_K"},
    {"unsigned long long", "_K"}, {"wchar_t", "_W"},
};

// Names already decorated in one scope, for back-references.
struct Scope {
    std::vector<std::string> names;

    // The digit of a known name, or -1; an unknown name is remembered.
    int Reference(const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return int(i);
        if (names.size() < kMaxBackReferences) names.push_back(name);
        return -1;
    }
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Splits at `separator` outside angle brackets; false on unbalanced brackets.
bool SplitTopLevel(const std::string& text, const std::string& separator, std::vector<std::string>* parts) {
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') ++depth;
        if (c == '>' && --depth < 0) return false;
        if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
            parts->push_back(text.substr(start, i - start));
            i += separator.size() - 1;
            start = i + 1;
        }
    }
    if (depth != 0) return false;
    parts->push_back(text.substr(start));
    return true;
}

bool IsIdentifier(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '$' && c != '`' && c != '\'' && c != '~') return false;
    }
    return true;
}

// A template argument that is a number: "$0" and the number's code.
std::string NumberCode(const std::string& text) {
    bool negative = text[0] == '-';
    uint64_t value = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) value = value * 10 + uint64_t(text[i] - '0');
    std::string code = negative ? "?" : "";
    if (value >= 1 && value <= 10) return code + char('0' + value - 1);
    std::string digits;
    for (; value; value >>= 4) digits.insert(digits.begin(), char('A' + (value & 15)));
    return code + (digits.empty() ? "A" : digits) + "@";
}

bool IsNumber(const std::string& text) {
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start >= text.size() || text.size() > 18) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

class Decorator {
public:
    explicit Decorator(const TypeLookup& lookup) : lookup_(lookup) {}

    // Components innermost first, each closed, the list closed by "@".
    bool Qualified(const std::string& name, Scope& scope, int depth, std::string* out) {
        std::vector<std::string> parts;
        if (depth > kMaxTemplateDepth || !SplitTopLevel(name, "::", &parts)) return false;
        for (size_t i = parts.size(); i-- > 0;) {
            if (!Component(Trim(parts[i]), scope, depth, out)) return false;
        }
        *out += "@";
        return out->size() <= kMaxSymbolLength;
    }

private:
    bool Component(const std::string& part, Scope& scope, int depth, std::string* out) {
        size_t open = part.find('<');
        if (open == std::string::npos) {
            if (!IsIdentifier(part)) return false;
            int reference = scope.Reference(part);
            *out += reference >= 0 ? std::string(1, char('0' + reference)) : part + "@";
            return true;
        }
        std::string name = Trim(part.substr(0, open));
        if (!IsIdentifier(name) || part.back() != '>') return false;
        int reference = scope.Reference(part);
        if (reference >= 0) {
            *out += char('0' + reference);
            return true;
        }
        std::vector<std::string> arguments;
        if (!SplitTopLevel(part.substr(open + 1, part.size() - open - 2), ",", &arguments)) return false;
        Scope inner;
        inner.Reference(name);
        *out += "?$" + name + "@";
        for (const std::string& argument : arguments) {
            if (!Argument(Trim(argument), inner, depth + 1, out)) return false;
            if (out->size() > kMaxSymbolLength) return false;
        }
        *out += "@";
        return true;
    }

    // A type argument: its pointer and reference levels, outermost first,
    // then its base type. "const" before a level's star qualifies what the
    // level points to.
    bool Argument(const std::string& argument, Scope& scope, int depth, std::string* out) {
        if (argument.empty()) return false;
        if (IsNumber(argument)) {
            *out += "$0" + NumberCode(argument);
            return true;
        }
        std::vector<std::string> words;
        if (!Words(argument, &words)) return false;
        std::string base;
        bool baseConst = false;
        struct Level {
            bool reference;
            bool isConst;
        };
        std::vector<Level> levels;
        for (const std::string& word : words) {
            if (word == "*" || word == "&") {
                levels.push_back({word == "&", false});
            } else if (word == "const" || word == "volatile") {
                if (word == "const" && levels.empty()) baseConst = true;
                else if (word == "const") levels.back().isConst = true;
            } else if (levels.empty()) {
                if (!base.empty()) base += ' ';
                base += word;
            } else {
                return false;
            }
        }
        if (base.empty()) return false;
        for (size_t i = levels.size(); i-- > 0;) {
            bool pointeeConst = i == 0 ? baseConst : levels[i - 1].isConst;
            *out += levels[i].reference ? "A" : levels[i].isConst ? "Q" : "P";
            *out += pointeeConst ? "B" : "A";
        }
        if (levels.empty() && baseConst) *out += "$$CB";
        return BaseType(base, scope, depth, out);
    }

    bool BaseType(const std::string& base, Scope& scope, int depth, std::string* out) {
        TypeCode code = lookup_ ? lookup_(base) : TypeCode{};
        if (code.kind == TypeCode::kBasic && !code.code.empty()) {
            *out += code.code;
            return true;
        }
        if (code.kind != TypeCode::kRecord) {
            for (const BasicName& basic : kBasicNames) {
                if (base == basic.name) {
                    *out += basic.code;
                    return true;
                }
            }
        }
        *out += code.kind == TypeCode::kRecord && !code.code.empty() ? code.code : "V";
        return Qualified(base, scope, depth, out);
    }

    // Words of a type text: names (with their "::" and template brackets
    // whole), "*" and "&".
    static bool Words(const std::string& text, std::vector<std::string>* words) {
        std::string word;
        int depth = 0;
        for (char c : text) {
            if (c == '<') ++depth;
            if (c == '>' && --depth < 0) return false;
            if (depth == 0 && (c == ' ' || c == '*' || c == '&')) {
                if (!word.empty()) words->push_back(word);
                word.clear();
                if (c != ' ') words->push_back(std::string(1, c));
                continue;
            }
            word += c;
        }
        if (depth != 0) return false;
        if (!word.empty()) words->push_back(word);
        return true;
    }

    const TypeLookup& lookup_;
};

}  // namespace

std::string VTableSymbolName(const std::string& className, const std::string& baseName, const TypeLookup& lookup) {
    if (className.empty() || className.size() > kMaxClassNameLength || baseName.size() > kMaxClassNameLength)
        return {};
    Decorator decorator(lookup);
    Scope scope;
    std::string symbol = "??_7";
    if (!decorator.Qualified(Trim(className), scope, 0, &symbol)) return {};
    symbol += "6B";
    if (!baseName.empty() && !decorator.Qualified(Trim(baseName), scope, 0, &symbol)) return {};
    symbol += "@";
    return symbol.size() <= kMaxSymbolLength ? symbol : std::string();
}

TypeCode RegistryTypeCode(const std::string& name) {
    if (!gSymTypes) return {};
    vSymTypeHashTable* type = gSymTypes->FindType(0, name);
    if (!type) return {};
    if (type->tag == kTagBaseType) return {TypeCode::kBasic, type->GetDecoration()};
    if (type->tag == kTagUDT) {
        uint32_t kind = static_cast<vSymTypeUDT*>(type)->udtKind;
        return {TypeCode::kRecord, kind == kUdtClass ? "V" : kind == kUdtUnion ? "T" : "U"};
    }
    return {};
}

}  // namespace vtables

uint32_t VTableAddress(const std::string& className, const std::string& baseName) {
    std::string symbol = vtables::VTableSymbolName(className, baseName, vtables::RegistryTypeCode);
    if (symbol.empty()) return 0xFFFFFFFFu;
    return host::get_name_ea(host::BADADDR, symbol.c_str());
}
