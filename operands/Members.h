// Members and elements of typed chains: the structure-member look-up with the
// `this` adjustment and the cast to a larger derived class, the synthetic
// "s" + offset members, a structure standing for its first member and an
// array for its element 0, indexing by a value, and the `this` test.
#pragma once

#include <cstdint>
#include <string>

#include "vars/Var.h"

class vSymType;
class vSymTypeUDT;

namespace operands {

// The deepest walk over the type graph (members, bases, first members,
// array elements): a cyclic graph from a hostile debug file ends there as
// "not found".
constexpr int kMaxTypeDepth = 64;

// What a member look-up found.
struct MemberLookup {
    // The member path ("a.b[2].c"), or "s" + the offset in upper-case
    // hexadecimal when no member was found.
    std::string name;
    // The answer of the member-path search (MemberPath.h); 0 for a synthetic member.
    int answer = 0;
    // The byte offset searched, after the `this` adjustments.
    int64_t offset = 0;
    // The structure searched (a derived class after a cast to it).
    vSymTypeUDT* structure = nullptr;
};

// The structure a type names (through typedefs), or null.
vSymTypeUDT* StructureOf(vSymType* type);
// The structure reached from a type through references, pointers and array
// element types, or null.
vSymTypeUDT* PointedStructure(vSymType* type);
// Bytes of an access of the chain's width (0 for widths without a size).
int32_t AccessBytes(const Var& chain);

// The member of the structure `ref.type` at byte `offset` for an access of
// `size` bytes (-1: the target's width) in the member-path search `mode`.
// For `this` the current method's adjustment is added (and a `this` moved
// back to its object's start, index below -1, takes that back). An offset at
// or beyond the structure's size looks in the first derived class large
// enough, and the target's leaf becomes the cast "((Derived*)leaf)". The
// target's owner becomes the structure; `ref.type` the member's type, the
// default type of the width for a synthetic member. False when `ref.type` is
// no structure or no derived class is large enough (with a warning).
bool FindMember(Var& target, TypeRef& ref, int64_t offset, int32_t size, int mode, MemberLookup* found);

// The member read by an access of `size` bytes at `offset`: FindMember in
// mode 1, where a base class starting at the offset stands for its first
// datum (mode 0).
bool FindReadMember(Var& target, TypeRef& ref, int64_t offset, int32_t size, MemberLookup* found);

// FindMember, then the target's type and index become the member's.
bool RetypeToMember(Var& target, int64_t offset, int32_t size, int mode, MemberLookup* found);

// Appends a member path with an accessor ("." or "->"); the chain's type
// becomes `member` (type, owner structure, byte offset in it). A base with an
// operator of its own is put in parentheses first.
void AppendMemberPath(Var& chain, int accessor, const std::string& path, const TypeRef& member);

// Appends "[" index "]" (the base put in parentheses when it needs them).
void AppendIndex(Var& chain, const Var& index);

// A structure-typed chain (or a pointer to a structure) becomes its member
// at offset 0 for an access of `width` bytes (-1: the chain's width), joined
// by "." (or "->").
void FirstMember(Var& chain, int32_t width = -1);
// An array-typed chain becomes its element 0, through nested arrays; a
// structure element becomes its first member.
void ElementZero(Var& chain);

// The target is the element at index `index` (times `scale` bytes when
// the scale is not the element size; 0 for none) of the array or pointer it
// is, plus `addend` elements. A trailing multiplier or shift of the index
// equal to the element size is dropped; a pending index (kind -11) of that
// element size is filled instead of appending a new one. A target that is
// neither array nor pointer stands for its element itself.
void IndexBy(Var& target, const Var& index, int32_t scale, int64_t addend = 0);

// The current method's `this` (kind -2, or a single pointer-typed leaf named
// "this" or a cast of it whose class is that of `this` or one of its bases).
bool IsThis(const Var& target);

// "s" + the offset in upper-case hexadecimal ("s0", "s1C").
std::string SyntheticMemberName(int64_t offset);

}  // namespace operands
