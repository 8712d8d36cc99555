#include "symbols/vSymTypePointer.h"

#include <string>

#include "symbols/Declarations.h"

std::string vSymTypePointer::Sigil(bool shortName) const {
    if (memberClass) return (shortName ? ShortNameOfType(memberClass) : NameOf(memberClass)) + "::*";
    return reference == 1 ? "&" : "*";
}

// "char*", "const char*", and "int Pt::*" with a blank before the class.
std::string vSymTypePointer::GetShortName() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    return QualifiedTypeText(pointee, ShortNameOfType(pointee), pointeeModifiers) + (memberClass ? " " : "") +
           Sigil(true);
}

std::string vSymTypePointer::GetName() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    return QualifiedTypeText(pointee, NameOf(pointee), pointeeModifiers) + (memberClass ? " " : "") + Sigil();
}

int vSymTypePointer::GetShortNameLength() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return 0;
    return static_cast<int>(GetShortName().size());
}

// A pointer to a function type is declared in the function type's form; a
// pointer to such a pointer adds one star after it. A pointer to a member
// function names its class: "int (__thiscall Pt::*name)(int)".
std::string vSymTypePointer::GetDeclaration(const std::string& varName, int column) const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    if (memberClass && pointee && pointee->tag == kTagFunctionType) return CppDeclaration(this, varName, 0);
    if (pointee && pointee->tag == kTagFunctionType) return pointee->GetDeclaration(varName, column);
    if (pointee && pointee->tag == kTagPointerType) {
        vSymType* inner = static_cast<vSymTypePointer*>(pointee)->pointee;
        if (inner && inner->tag == kTagFunctionType) return inner->GetDeclaration(varName, column) + "*";
    }
    return AlignDeclaration(GetShortName(), column, varName);
}

vSymType* vSymTypePointer::StripDeclarators(TypeDeclaratorList& list) {
    SymDepthGuard guard;
    if (guard.Exceeded()) return nullptr;
    list.Add({this, reference == 1 ? 3 : 2});
    return pointee ? pointee->StripDeclarators(list) : nullptr;
}

// A pointer equals a pointer of the same flavour (and, for a pointer to a
// member, of an equal class) to an equal type, and an array of its pointee
// type (neither a reference nor a pointer to a member equals an array).
bool vSymTypePointer::IsEqual(const vSymType* other) const {
    SymDepthGuard guard;
    if (!other || guard.Exceeded()) return false;
    if (other->tag == kTagPointerType) {
        auto* p = static_cast<const vSymTypePointer*>(other);
        return p->reference == reference && SameType(memberClass, p->memberClass) && SameType(pointee, p->pointee);
    }
    if (other->tag == kTagArrayType)
        return reference != 1 && !memberClass &&
               SameType(pointee, static_cast<const vSymTypeArray*>(other)->element);
    return false;
}

bool vSymTypePointer::IsVoidPointer() const {
    return reference != 1 && pointee && pointee->tag == kTagBaseType && pointee->IsBasicKind(1);
}

bool vSymTypePointer::IsPointerTo(uint32_t t) const { return reference != 1 && pointee && pointee->tag == t; }

bool vSymTypePointer::IsReferenceTo(uint32_t t) const { return reference == 1 && pointee && pointee->tag == t; }

std::string vSymTypeArray::GetName() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    return NameOf(element) + "[]";
}

int vSymTypeArray::GetShortNameLength() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return 0;
    return static_cast<int>(NameOf(element).size());
}

uint32_t vSymTypeArray::GetSize() const {
    SymDepthGuard guard;
    if (guard.Exceeded()) return 0;
    return SizeOf(element) * static_cast<uint32_t>(count);
}

// The innermost element's short name and the variable name, then one
// "[count]" per array level from the outermost inward.
std::string vSymTypeArray::GetDeclaration(const std::string& varName, int column) const {
    std::string dimensions;
    const vSymType* level = this;
    for (int depth = 0; level && level->tag == kTagArrayType && depth < 64; ++depth) {
        auto* array = static_cast<const vSymTypeArray*>(level);
        dimensions += '[';
        dimensions += std::to_string(array->count);
        dimensions += ']';
        level = array->element;
    }
    return AlignDeclaration(ShortNameOfType(level), column, varName) + dimensions;
}

vSymType* vSymTypeArray::StripDeclarators(TypeDeclaratorList& list) {
    SymDepthGuard guard;
    if (guard.Exceeded()) return nullptr;
    list.Add({this, 4});
    return element ? element->StripDeclarators(list) : nullptr;
}

bool vSymTypeArray::IsEqual(const vSymType* other) const {
    SymDepthGuard guard;
    if (!other || guard.Exceeded()) return false;
    if (other->tag == kTagArrayType) {
        auto* a = static_cast<const vSymTypeArray*>(other);
        return a->count == count && SameType(element, a->element) && SameType(indexType, a->indexType);
    }
    if (other->tag == kTagPointerType) {
        auto* p = static_cast<const vSymTypePointer*>(other);
        return p->reference != 1 && !p->memberClass && SameType(element, p->pointee);
    }
    return false;
}
