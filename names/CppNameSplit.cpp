// Splitting a declaration text into the entity's qualified name and its class.
#include <algorithm>
#include <string_view>

#include "names/CppName.h"
#include "names/DeclarationText.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

// The end of a datum's name: before the argument list of a function-pointer
// declarator ("int (__cdecl* p)(int)" ends at the ')' before "(int)"), else
// the end of the text.
int DatumNameEnd(const std::string& declaration) {
    int end = static_cast<int>(declaration.size());
    if (end == 0 || declaration.back() != ')') return end;
    int open = names::MatchingOpen(declaration, end - 1);
    if (open > 0 && declaration[open - 1] == ')') return open - 1;
    return end;
}

// Drops trailing array brackets: "[]" pairs, or from the last '[' on
// together with a ')' just before it ("(*p)[4]" leaves "p").
void DropArrayBrackets(std::string& name) {
    while (!name.empty() && name.back() == ']') {
        if (text::EndsWith(name, "[]")) {
            name.erase(name.size() - 2);
            continue;
        }
        size_t open = name.rfind('[');
        if (open == std::string::npos) break;
        if (open > 0 && name[open - 1] == ')') --open;
        name.erase(open);
    }
}

// "C::`vftable'{for `B'}": the second token between backquotes and apostrophes is "vftable".
bool NamesTableForBase(const std::string& name) {
    if (name.empty() || name.back() != '}') return false;
    size_t first = name.find_first_of("`'");
    if (first == std::string::npos) return false;
    size_t second = name.find_first_of("`'", first + 1);
    if (second == std::string::npos) return false;
    return name.compare(first + 1, second - first - 1, "vftable") == 0;
}

}  // namespace

void CppName::SplitDeclaration() {
    int open = -1;
    int operatorAt = -1;
    int end = static_cast<int>(declaration.size());
    if (kind == 1) {
        open = names::ArgumentListOpen(declaration);
        if (open < 0) {
            hasPrototype = 0;
        } else if (fullDeclaration && hasPrototype && open > 0 && declaration[open - 1] == 'A') {
            // The host's type library shows ANSI names without their suffix.
            declaration.erase(static_cast<size_t>(open - 1), 1);
            --open;
        }
        size_t op = declaration.find("operator");
        if (op != std::string::npos && (open < 0 || static_cast<int>(op) < open)) operatorAt = static_cast<int>(op);
        end = open < 0 ? static_cast<int>(declaration.size()) : open;
    } else {
        end = DatumNameEnd(declaration);
    }

    if (operatorAt >= 0) {
        name = names::NameBefore(declaration, operatorAt) + declaration.substr(operatorAt, end - operatorAt);
    } else {
        name = names::NameBefore(declaration, end);
    }

    if (kind != 1) {
        DropArrayBrackets(name);
        if (NamesTableForBase(name)) vftableForBase = 1;
    }
    SplitClassName();
}

// A qualifier names a class when the debug information knows a class of
// that name, when the entity is a compiler-made member (`vftable' and the
// like), or when the declaration text says it is a member (an access label,
// __thiscall). Any other qualifier is a namespace: "std::_Xlength_error" and
// "ns::F" are free functions.
bool CppName::QualifierIsClass(const std::string& qualifier) const {
    if (qualifier.empty()) return false;
    if (gSymTypes && gSymTypes->FindType(kTagUDT, qualifier)) return true;
    // Quoted scopes and names (`vftable', `anonymous namespace'), and
    // constructors and destructors.
    if (qualifier.find('`') != std::string::npos || name.compare(qualifier.size(), 3, "::`") == 0) return true;
    std::string unqualified = name.substr(std::min(name.size(), qualifier.size() + 2));
    int last = names::LastSeparator(qualifier, static_cast<int>(qualifier.size()), ':');
    if (text::StartsWith(unqualified, "~") || unqualified == qualifier.substr(static_cast<size_t>(last))) return true;
    size_t at = declaration.find(name);
    std::string_view before = std::string_view(declaration).substr(0, at == std::string::npos ? 0 : at);
    for (std::string_view word : {"public:", "protected:", "private:", "__thiscall"})
        if (before.find(word) != std::string_view::npos) return true;
    return false;
}

void CppName::SplitClassName(bool member) {
    int after = names::LastSeparator(name, static_cast<int>(name.size()), ':');
    className = after >= 2 && name[after - 2] == ':' ? names::NameBefore(name, after - 2) : std::string();
    if (!member && !QualifierIsClass(className)) className.clear();
    isMember = className.empty() ? 0 : 1;
}
