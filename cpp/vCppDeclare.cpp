#include "cpp/Phrases.h"

#include "symbols/vSymType.h"

std::string vCppDeclare::Text() {
    if (!name.empty()) return type ? type->GetDeclaration(name, 0) : name;
    // Built by appending: a literal plus a string trips GCC's -O3 overlap check.
    std::string text;
    if (cast) text += '(';
    text += NameOf(type);
    text += cast ? ')' : ' ';
    return text;
}
