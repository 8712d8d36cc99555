#include "cpp/Phrases.h"

#include "symbols/vSymType.h"

std::string vCppDeclare::Text() {
    if (!name.empty()) return type ? type->GetDeclaration(name, 0) : name;
    if (cast) return "(" + NameOf(type) + ")";
    return NameOf(type) + " ";
}
