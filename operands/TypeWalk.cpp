/*
 * Typedef stripping and type-kind tests for operand resolution; each predicate strips typedefs
 * first, so a typedef of a pointer counts as a pointer.
 */
#include "operands/TypeWalk.h"

#include "operands/Members.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypePointer.h"
#include "vars/DataWidth.h"

namespace operands {

vSymType* WithoutTypedefs(vSymType* type) {
    // The depth bound ends both a typedef cycle and a chain longer than kMaxTypeDepth with null.
    for (int depth = 0; type && depth < kMaxTypeDepth; ++depth) {
        if (type->tag != kTagTypedef) return type;
        type = static_cast<vSymTypeTypedef*>(type)->underlying;
    }
    return nullptr;
}

vSymType* PointeeOf(vSymType* type) {
    type = WithoutTypedefs(type);
    // Pointers and references share one tag; IsReference tells them apart.
    return type && type->tag == kTagPointerType && !type->IsReference() ? type->GetType() : nullptr;
}

bool IsPointerType(vSymType* type) {
    type = WithoutTypedefs(type);
    return type && type->tag == kTagPointerType && !type->IsReference();
}

bool IsArrayType(vSymType* type) {
    type = WithoutTypedefs(type);
    return type && type->tag == kTagArrayType;
}

bool IsReferenceType(vSymType* type) {
    type = WithoutTypedefs(type);
    return type && type->tag == kTagPointerType && type->IsReference();
}

int32_t WidthBytes(int code) {
    static const int32_t kBytes[] = {1, 2, 4, 4, 8, 10, 10, 8, 16};
    return code >= 0 && code < int(sizeof kBytes / sizeof kBytes[0]) ? kBytes[code] : 0;
}

vSymType* DefaultTypeOfWidth(int code) { return code >= kWidthByte && code <= kWidthDouble ? DefaultTypeForWidth(code) : nullptr; }

}  // namespace operands
