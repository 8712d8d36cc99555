// The type record leaves the type reader builds objects from, each listed once
// with the tag of the object it gives. The 0x00xx leaves carry 16-bit type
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
};

inline constexpr KnownLeaf kKnownLeaves[] = {
    {kModifierOld, kAnyTag},
    {kModifier, kAnyTag},
    {kPointerOld, kTagPointerType},
    {kPointer, kTagPointerType},
    {kArrayOld, kTagArrayType},
    {kArray, kTagArrayType},
    {kArrayZ, kTagArrayType},
    {kClassOld, kTagUDT},
    {kStructureOld, kTagUDT},
    {kUnionOld, kTagUDT},
    {kClass, kTagUDT},
    {kStructure, kTagUDT},
    {kUnion, kTagUDT},
    {kClassZ, kTagUDT},
    {kStructureZ, kTagUDT},
    {kUnionZ, kTagUDT},
    {kEnumOld, kTagEnum},
    {kEnum, kTagEnum},
    {kEnumZ, kTagEnum},
    {kProcedureOld, kTagFunctionType},
    {kMemberFunctionOld, kTagFunctionType},
    {kProcedure, kTagFunctionType},
    {kMemberFunction, kTagFunctionType},
    {kVTableShape, kTagVTableShape},
};

// The entry of a leaf, or null for a leaf the reader does not know.
constexpr const KnownLeaf* FindKnownLeaf(uint16_t leaf) {
    for (const KnownLeaf& known : kKnownLeaves)
        if (known.leaf == leaf) return &known;
    return nullptr;
}

}  // namespace cvtype
