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
};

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
