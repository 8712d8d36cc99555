// Small pieces shared by the member searches: what a member of a structure
// is (a base-class entry, an array), and the bound on every walk down the
// type graph.
#pragma once

#include <cstdint>

class vSymType;
class vSymTypeArray;
class vSymTypeData;
class vSymTypeUDT;

namespace operands {

// Levels of nesting (bases, structure members, array elements) a member
// search descends before it gives up with "not found": a class that is its
// own base or member in hostile debug information ends there.
constexpr int kMaxMemberDepth = 64;

// The base class of a base-class entry of a member list; null for any other member.
vSymTypeUDT* BaseOfEntry(const vSymTypeData* member);

// The array a type names, looking through typedefs; null for anything else.
vSymTypeArray* AsArray(vSymType* type);

// The bit length of a member. An unknown length (-1) counts as its type's
// size, and so does 0: a member whose structure type was only declared
// forward when it was read got no length.
uint64_t MemberBits(const vSymTypeData* member);

// The member object at byte `offset` of `udt` (the "`vftable'" type for a
// virtual-table pointer), and in `container` the structure whose member list
// holds it (null for the vftable type or none).
vSymType* LocateMember(vSymTypeUDT* udt, int64_t offset, vSymTypeUDT** container);

}  // namespace operands
