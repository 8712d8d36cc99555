// The prototype line that heads a decompiled function, and the member
// initialisers printed after a constructor's prototype.
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "symbols/vMsSymType.h"

namespace {

CppInitializerText gInitializerText = nullptr;
CppInitializerRelease gInitializerRelease = nullptr;

bool IsPointerToFunction(const vSymType* type) {
    return type && type->tag == kTagPointerType && type->IsPointer() &&
           static_cast<const vSymTypePointer*>(type)->pointee &&
           static_cast<const vSymTypePointer*>(type)->pointee->tag == kTagFunctionType;
}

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
    std::string line;
    if (kind == 1 && !IsConstructor() && !IsDestructor()) {
        std::string returnTypeName = NameOf(signature);
        if (!returnTypeName.empty()) line = returnTypeName + " ";
    }
    line += name + "(";
    int count = ArgumentCount();
    for (int i = 0; i < count; ++i) {
        if (i) line += ", ";
        vSymType* type = ArgumentType(i);
        std::string argumentName = ArgumentName(i);
        line += IsPointerToFunction(type) ? type->GetDeclaration(argumentName, 0) : NameOf(type) + " " + argumentName;
    }
    if (isVariadic) line += count > 0 ? ", ..." : "...";
    line += ")";
    if (initializers && gInitializerText) line += " : " + gInitializerText(initializers);
    return line;
}
