// Member search inside a structure type: the path of member names that
// reaches a byte offset, the member object found there, and retyping the
// member, argument or datum a leaf's type was taken from. Walks over the
// type graph are bounded in depth, so a hostile debug file whose class is
// its own base or member ends the search as "not found".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vars/Var.h"

class vSymType;
class vSymTypeUDT;

namespace operands {

// Answers of FindMemberPath.
enum MemberPathAnswer : int {
    kPathNone = 0,      // nothing at the offset
    kPathFound = 1,
    kPathUnnamed = 2,   // inside a member that has no parts to name
    kPathNarrower = 3,  // a member starts there but is narrower than the width (mode 1)
};

// The array steps of the last path found: one (array type as owner, byte
// offset left inside the element as index, no type) per array on the path.
// Emptied by every FindMemberPath call made from outside.
std::vector<TypeRef>& MemberSearchResult();

// The path of member names reaching byte `offset` in `udt` with an access of
// `width` bytes. Mode 1 names the member that starts at the offset (a base
// at 0 as "(Base*)this"); mode 0 names the innermost datum (an array gets
// "[0]"). Fills `name` and `type`.
int FindMemberPath(vSymTypeUDT* udt, std::string* name, vSymType** type, int32_t offset, int32_t width, int mode);

// The data member (or the "`vftable'" special type) at byte `offset` of `udt`; null for none.
vSymType* MemberAtOffset(vSymTypeUDT* udt, int32_t offset);

// The special type "`vftable'", created (special kind 2) when missing.
vSymType* VftableType();

// Gives the member, argument or datum that `ref` was taken from the type
// `type`. Answers whether it took it; `sizeChanged` tells whether a structure
// or datum changed size.
bool RetypeOwner(const TypeRef& ref, vSymType* type, bool* sizeChanged);

}  // namespace operands
