// The prototype line that heads a decompiled function, and the member
// initialisers printed after a constructor's prototype.
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"

namespace {

CppInitializerText gInitializerText = nullptr;
CppInitializerRelease gInitializerRelease = nullptr;

}  // namespace

void SetCppInitializerHandlers(CppInitializerText text, CppInitializerRelease release) {
    gInitializerText = text;
    gInitializerRelease = release;
}

CppName::~CppName() {
    if (initializers && gInitializerRelease) gInitializerRelease(initializers);
}

std::string CppName::PrototypeText() {
    if (!hasPrototype) {
        gMessage.Message(kMsgWarn, "CppName: Only name, correction is required!");
        return declaration + "()";
    }
    if (fullDeclaration) return declaration;

    vSymTypeFunctionSignature* signature = Signature();
    std::string line = name + "(";
    int count = ArgumentCount();
    for (int i = 0; i < count; ++i) {
        if (i) line += ", ";
        uint16_t qualifiers = signature && i < signature->arguments.Count() ? signature->arguments[i]->modifiers : 0;
        line += CppDeclaration(ArgumentType(i), ArgumentName(i), qualifiers);
    }
    if (isVariadic) line += count > 0 ? ", ..." : "...";
    line += ")";
    // The return type's declarator goes around the name and the arguments:
    // "int (__cdecl *GetCb(int arg0))(int)".
    vSymType* returnType = signature ? signature->returnType : nullptr;
    if (kind == 1 && !IsConstructor() && !IsDestructor() && !NameOf(returnType).empty())
        line = CppDeclaration(returnType, line, 0);
    if (initializers && gInitializerText) line += " : " + gInitializerText(initializers);
    return line;
}
