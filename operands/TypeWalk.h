// Small questions about types that the operand resolution asks everywhere,
// with every walk over the type graph bounded.
#pragma once

#include <cstdint>

class vSymType;

namespace operands {

// The type a typedef names, through chains of typedefs; the type itself
// for any other type. Null for none (or a cycle of typedefs).
vSymType* WithoutTypedefs(vSymType* type);
// What a pointer (not a reference) points to; null for any other type.
vSymType* PointeeOf(vSymType* type);
// Whether the type is a pointer (not a reference), an array, a reference.
bool IsPointerType(vSymType* type);
bool IsArrayType(vSymType* type);
bool IsReferenceType(vSymType* type);
// Bytes of a datum of the host width code: 1, 2, 4, 4, 8 for byte to double,
// 10 for the x87 formats, 8 for a qword, 16 for byte16; 0 for any other.
int32_t WidthBytes(int code);
// The default type of a width that has one (byte to double); null for the
// others, without the warning the variable model gives when asked for one.
vSymType* DefaultTypeOfWidth(int code);

}  // namespace operands
