/*
 * Picks a character-pointer type for the owner of a literal's leaf from its current type, building
 * the pointers through the type registry.
 */
#include "symbols/vMsSymType.h"
#include "vars/StringLiteral.h"

namespace {

vSymType* PointerToNamed(const char* name) {
    vSymType* pointee = gSymTypes->FindType(0, name);
    // The answer is null when the registry has no type of that name.
    return pointee ? gSymTypes->CreatePointer(pointee, false) : nullptr;
}

}  // namespace

vSymType* StringOwnerType(vSymType* current) {
    if (!current || !gSymTypes) return nullptr;
    if (current->IsPointer()) return current->IsVoidPointer() ? PointerToNamed("char") : current;
    if (current->tag == kTagSpecialType) {
        switch (static_cast<vSymTypeSpecial*>(current)->specialKind) {
            case 0: return PointerToNamed("char");
            case 1: return PointerToNamed("wchar_t");
            default: return nullptr;
        }
    }
    if (current->IsUDT()) {
        vSymType* udt = gSymTypes->FindType(kTagUDT, current->GetName());
        // When the registry has no structure of that name, a pointer is made to the current type
        // itself, converted with AsUDT.
        if (!udt) udt = AsUDT(current);
        return udt ? gSymTypes->CreatePointer(udt, false) : nullptr;
    }
    return nullptr;
}
