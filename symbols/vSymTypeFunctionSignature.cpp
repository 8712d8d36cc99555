/*
 * Function types take their name and size from the return type. They declare themselves in
 * pointer-to-function form, built from the return type's name, the calling-convention keyword and
 * the argument list. Each step that recurses into another type goes through a SymDepthGuard and
 * returns an empty string or 0 once the depth is exceeded. AddArgument creates each argument and
 * registers it with the owner.
 */
#include "symbols/vSymTypeFunctionSignature.h"

#include <iterator>

#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"

// A code indexes the table directly. Codes above 11 give an empty string, and so does kCallNone.
const char* CallingConventionName(uint32_t code) {
    static const char* const kNames[] = {"__cdecl",   "__cdecl far",     "__pascal", "__pascal far",
                                         "__fastcall", "__fastcall fast", "",         "__stdcall",
                                         "__stdcall far", "", "", "__thiscall"};
    return code < std::size(kNames) ? kNames[code] : "";
}

std::string vSymTypeFunctionSignature::GetName() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    return NameOf(returnType);
}

uint32_t vSymTypeFunctionSignature::GetSize() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return 0;
    return SizeOf(returnType);
}

// The column is ignored. For a return type named int, code 7 and the name f, this gives "int
// (__stdcall *f)" followed by ArgumentTypeList's text.
std::string vSymTypeFunctionSignature::GetDeclaration(const std::string& varName, int) const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    return NameOf(returnType) + " (" + CallingConventionName(callingConvention) + " *" + varName + ")" +
           ArgumentTypeList(*this);
}

// Arguments are compared only by tag, so two signatures with the same declared
// count and return type always match.
bool vSymTypeFunctionSignature::IsEqual(const vSymType* other) const {
    SymDepthGuard guard;
    if (!other || other->tag != tag || guard.Exceeded()) return false;
    auto* f = static_cast<const vSymTypeFunctionSignature*>(other);
    return f->declaredCount == declaredCount && SameType(returnType, f->returnType);
}

// kSymFixed needs both the flag and a non-null type, while kSymSizeKnown is always set.
vSymTypeFunctionArg* vSymTypeFunctionSignature::AddArgument(vSymType* type, const std::string& name, bool fixed) {
    auto* arg = new vSymTypeFunctionArg(Owner(), name, type, this);
    arg->flags = kSymSizeKnown | (fixed && type ? kSymFixed : 0);
    if (Owner()) Owner()->Adopt(arg);
    arguments.Add(arg);
    return arg;
}
