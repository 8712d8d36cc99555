// The type record leaves the type reader builds objects from, each listed once
// with the tag of the object it gives and the size of its fixed part. The 0x00xx leaves carry 16-bit type
// indices, the 0x10xx leaves 32-bit ones with length-prefixed names, and the
// 0x15xx leaves NUL-terminated names.
#pragma once

#include <cstdint>

#include "symbols/vSymType.h"

namespace cvtype {

enum Leaf : uint16_t {
    kModifierOld = 0x0001,
    kPointerOld = 0x0002,
    kArrayOld = 0x0003,
    kClassOld = 0x0004,
    kStructureOld = 0x0005,
    kUnionOld = 0x0006,
    kEnumOld = 0x0007,
    kProcedureOld = 0x0008,
    kMemberFunctionOld = 0x0009,
    kVTableShape = 0x000A,
    kModifier = 0x1001,
    kPointer = 0x1002,
    kArray = 0x1003,
    kClass = 0x1004,
    kStructure = 0x1005,
    kUnion = 0x1006,
    kEnum = 0x1007,
    kProcedure = 0x1008,
    kMemberFunction = 0x1009,
    kArrayZ = 0x1503,
    kClassZ = 0x1504,
    kStructureZ = 0x1505,
    kUnionZ = 0x1506,
    kEnumZ = 0x1507,
    // Lists and the entries of a field list.
    kFieldListOld = 0x0204,
    kFieldList = 0x1203,
    kBitFieldOld = 0x0206,
    kBitField = 0x1205,
    kMethodListOld = 0x0207,
    kMethodList = 0x1206,
    kBaseClassOld = 0x0400,
    kBaseClass = 0x1400,
    kVirtualBaseOld = 0x0401,
    kIndirectVirtualBaseOld = 0x0402,
    kVirtualBase = 0x1401,
    kIndirectVirtualBase = 0x1402,
    kEnumeratorOld = 0x0403,
    kEnumerator = 0x1502,
    kFriendFunctionOld = 0x0404,
    kFriendFunction = 0x1403,
    kFriendClassOld = 0x040B,
    kFriendClass = 0x140A,
    kMemberOld = 0x0406,
    kMember = 0x1405,
    kMemberZ = 0x150D,
    kStaticMemberOld = 0x0407,
    kStaticMember = 0x1406,
    kStaticMemberZ = 0x150E,
    kMethodsOld = 0x0408,
    kMethods = 0x1407,
    kMethodsZ = 0x150F,
    kOneMethodOld = 0x040C,
    kOneMethod = 0x140B,
    kOneMethodZ = 0x1511,
    kNestOld = 0x0409,
    kNestExOld = 0x040E,
    kNest = 0x1408,
    kNestEx = 0x140D,
    kNestZ = 0x1510,
    kVfptrOld = 0x040A,
    kVfptr = 0x1409,
};

// Field offsets of the type records, counted from the record's start, its
// 16-bit length; the leaf follows at 2. "Old" records carry 16-bit type
// indices.
constexpr uint64_t kLength = 0;
constexpr uint64_t kLengthSize = 2;  // the length counts the bytes after itself
constexpr uint64_t kLeafKind = 2;
constexpr uint64_t kHeaderSize = 4;  // length and leaf; a list's entries follow

// Modifier: old attribute, type; new type, attribute.
constexpr uint64_t kModifierAttributeOld = 4, kModifierTypeOld = 6;
constexpr uint64_t kModifierType = 4, kModifierAttribute = 8;

// Pointer: old attribute, type, containing class; new type, attribute,
// containing class (of a pointer to member).
constexpr uint64_t kPointerAttributeOld = 4, kPointerTypeOld = 6, kPointerClassOld = 8;
constexpr uint64_t kPointerType = 4, kPointerAttribute = 8, kPointerClass = 12;

// Array: element type, index type, size (numeric leaf), name.
constexpr uint64_t kArrayElement = 4;
constexpr uint64_t kArrayIndexOld = 6, kArraySizeOld = 8;
constexpr uint64_t kArrayIndex = 8, kArraySize = 12;

// Class or structure: count, then old field list, property, derivation list,
// vtable shape; new property, field list, derivation list, vtable shape; then
// size (numeric leaf), name.
constexpr uint64_t kStructFieldListOld = 6, kStructPropertyOld = 8, kStructDerivationOld = 10, kStructShapeOld = 12,
                   kStructSizeOld = 14;
constexpr uint64_t kStructProperty = 6, kStructFieldList = 8, kStructDerivation = 12, kStructShape = 16,
                   kStructSize = 20;

// Union: count, then old field list, property; new property, field list;
// then size (numeric leaf), name.
constexpr uint64_t kUnionFieldListOld = 6, kUnionPropertyOld = 8, kUnionSizeOld = 10;
constexpr uint64_t kUnionProperty = 6, kUnionFieldList = 8, kUnionSize = 12;

// Enum: count, then old underlying type, field list, property; new property,
// underlying type, field list; then name.
constexpr uint64_t kEnumUnderlyingOld = 6, kEnumFieldListOld = 8, kEnumPropertyOld = 10, kEnumNameOld = 12;
constexpr uint64_t kEnumProperty = 6, kEnumUnderlying = 8, kEnumFieldList = 12, kEnumName = 16;

// Procedure: return type, calling convention, argument count, argument list.
constexpr uint64_t kProcReturn = 4;
constexpr uint64_t kProcConventionOld = 6, kProcCountOld = 8, kProcArgumentsOld = 10;
constexpr uint64_t kProcConvention = 8, kProcCount = 10, kProcArguments = 12;

// Member function: return type, class, this type, calling convention,
// argument count, argument list, this adjustment.
constexpr uint64_t kMethodReturn = 4;
constexpr uint64_t kMethodThisOld = 8, kMethodConventionOld = 10, kMethodCountOld = 12, kMethodArgumentsOld = 14,
                   kMethodThisAdjustOld = 16;
constexpr uint64_t kMethodThis = 12, kMethodConvention = 16, kMethodCount = 18, kMethodArguments = 20,
                   kMethodThisAdjust = 24;

// Virtual table shape: entry count.
constexpr uint64_t kVTableShapeCount = 4;

// Argument and derivation lists: count, then the type indices.
constexpr uint64_t kListCount = 4;
constexpr uint64_t kListEntriesOld = 6, kListEntries = 8;

// Bit field: old length, position, type; new type, length, position.
constexpr uint64_t kBitFieldLengthOld = 4, kBitFieldPositionOld = 5, kBitFieldTypeOld = 6;
constexpr uint64_t kBitFieldType = 4, kBitFieldLength = 8, kBitFieldPosition = 9;

// Field list subrecords: offsets from the subrecord's start, its 16-bit leaf.
// Base class and member: type, attribute, offset (numeric leaf), then a
// member's name; new: attribute, type, offset. A static member has no offset:
// its name starts there.
constexpr uint64_t kMemberTypeOld = 2, kMemberAttributeOld = 4, kMemberOffsetOld = 6;
constexpr uint64_t kMemberAttribute = 2, kMemberType = 4, kMemberOffset = 8;
// Virtual base class: base type, base pointer type, attribute, then the base
// pointer's offset and the base's index (numeric leaves); new: attribute,
// base type, base pointer type.
constexpr uint64_t kVirtualBaseTypeOld = 2, kVirtualBasePointerOld = 4, kVirtualBaseAttributeOld = 6,
                   kVirtualBaseOffsetsOld = 8;
constexpr uint64_t kVirtualBaseAttribute = 2, kVirtualBaseType = 4, kVirtualBasePointer = 8, kVirtualBaseOffsets = 12;
// Friend function or class, and virtual function table pointer: type, then
// the friend function's name (the end of the other two).
constexpr uint64_t kFriendTypeOld = 2, kFriendEndOld = 4;
constexpr uint64_t kFriendType = 4, kFriendEnd = 8;
// Overloaded method: method count, method list, name.
constexpr uint64_t kMethodsCount = 2, kMethodsList = 4;
constexpr uint64_t kMethodsNameOld = 6, kMethodsName = 8;
// One method: attribute, type, vtable offset when it introduces a virtual, name.
constexpr uint64_t kOneMethodAttribute = 2, kOneMethodType = 4;
constexpr uint64_t kOneMethodNameOld = 6, kOneMethodName = 8;
// Nested type: type, name; the extended old form and the new one: attribute,
// type, name.
constexpr uint64_t kNestedTypeOld = 2, kNestedNameOld = 4;
constexpr uint64_t kNestedAttribute = 2, kNestedExtendedTypeOld = 4, kNestedExtendedNameOld = 6;
constexpr uint64_t kNestedType = 4, kNestedName = 8;
// Enumerator: attribute, value (numeric leaf), name.
constexpr uint64_t kEnumeratorValue = 4;

// Method list entries: attribute, type, then a vtable offset when the method
// introduces a virtual.
constexpr uint64_t kMethodEntryAttribute = 0;
constexpr uint64_t kMethodEntryTypeOld = 2, kMethodEntrySizeOld = 4;
constexpr uint64_t kMethodEntryType = 4, kMethodEntrySize = 8;

// A modifier gives the object of the type it modifies, whatever its tag.
constexpr uint32_t kAnyTag = 0xFFFFFFFFu;

struct KnownLeaf {
    uint16_t leaf;
    uint32_t tag;  // of the object the leaf gives
    uint32_t fixedSize;  // bytes before the name (with the shortest numeric leaf), or the whole record
};

inline constexpr KnownLeaf kKnownLeaves[] = {
    {kModifierOld, kAnyTag, 8},
    {kModifier, kAnyTag, 10},
    {kPointerOld, kTagPointerType, 8},
    {kPointer, kTagPointerType, 12},
    {kArrayOld, kTagArrayType, 10},
    {kArray, kTagArrayType, 14},
    {kArrayZ, kTagArrayType, 14},
    {kClassOld, kTagUDT, 16},
    {kStructureOld, kTagUDT, 16},
    {kUnionOld, kTagUDT, 12},
    {kClass, kTagUDT, 22},
    {kStructure, kTagUDT, 22},
    {kUnion, kTagUDT, 14},
    {kClassZ, kTagUDT, 22},
    {kStructureZ, kTagUDT, 22},
    {kUnionZ, kTagUDT, 14},
    {kEnumOld, kTagEnum, 12},
    {kEnum, kTagEnum, 16},
    {kEnumZ, kTagEnum, 16},
    {kProcedureOld, kTagFunctionType, 12},
    {kMemberFunctionOld, kTagFunctionType, 20},
    {kProcedure, kTagFunctionType, 16},
    {kMemberFunction, kTagFunctionType, 28},
    {kVTableShape, kTagVTableShape, 6},
};

// The entry of a leaf, or null for a leaf the reader does not know.
constexpr const KnownLeaf* FindKnownLeaf(uint16_t leaf) {
    for (const KnownLeaf& known : kKnownLeaves)
        if (known.leaf == leaf) return &known;
    return nullptr;
}

}  // namespace cvtype
