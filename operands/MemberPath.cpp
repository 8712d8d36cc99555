// The path of member names that reaches a byte offset inside a structure,
// and the member object found there. Offsets are compared in bits (members
// hold bit offsets and lengths) with 64-bit arithmetic, so no offset or size
// read from debug information can overflow.
#include "operands/MemberPath.h"

#include "operands/MemberWalk.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"

namespace operands {

namespace {

constexpr uint32_t kNoTable = 0xFFFFFFFFu;
const char kVftableTypeName[] = "`vftable'";
const char kVftableMember[] = "vftable";

vSymType* VftableIn(vMsSymType* registry) {
    if (!registry) return nullptr;
    if (vSymTypeHashTable* found = registry->FindType(kTagSpecialType, kVftableTypeName)) return found;
    return registry->CreateSpecial(kVftableTypeName, kSpecialVftable);
}

vSymType* VftableOf(const vSymTypeUDT* udt) { return VftableIn(udt->Owner() ? udt->Owner() : gSymTypes); }

// A virtual-table pointer sits at `offset`: the class has a table shape and
// the offset is 0 or has a table recorded.
bool HoldsVfptrAt(const vSymTypeUDT* udt, int64_t offset) {
    return udt->VTableShape() && (offset == 0 || udt->GetVTableAt(static_cast<uint32_t>(offset)) != kNoTable);
}

// Outer and inner parts of a path: "outer.inner", or the one that is not empty.
std::string JoinPath(const std::string& outer, const std::string& inner) {
    if (inner.empty()) return outer;
    if (outer.empty()) return inner;
    return outer + "." + inner;
}

// Structures one search may visit. A base whose search finds nothing lets
// the walk go on, so a class listing itself as several bases would branch
// at every level of a depth-bounded walk; the budget ends that too.
constexpr int kMaxMemberVisits = 1 << 16;

// One search: the mode and the access width, and the array steps it records.
class PathSearch {
public:
    PathSearch(int mode, int32_t width, std::vector<TypeRef>& steps)
        : mode_(mode), widthBits_(int64_t{width} * 8), steps_(steps) {}

    int Path(vSymTypeUDT* udt, std::string* name, vSymType** type, int64_t offset, int depth);

private:
    // A search in a base class whose "not found" lets the walk go on: what
    // it wrote is dropped then.
    int InBase(vSymTypeUDT* base, std::string* name, vSymType** type, int64_t offset, int depth);
    int InArray(const vSymTypeData* member, vSymTypeArray* array, int64_t bitsInside, std::string* name,
                vSymType** type, int depth);
    int InUnion(vSymTypeUDT* udt, std::string* name, vSymType** type, int64_t offset, int depth);
    // The member taken whole; in mode 0 an array member is its element zero.
    void TakeWhole(const vSymTypeData* member, std::string* name, vSymType** type);

    int mode_;
    int64_t widthBits_;
    int budget_ = kMaxMemberVisits;
    std::vector<TypeRef>& steps_;
};

int PathSearch::Path(vSymTypeUDT* udt, std::string* name, vSymType** type, int64_t offset, int depth) {
    if (!udt || depth > kMaxMemberDepth || --budget_ < 0) return kPathNone;
    if (offset < 0 || offset >= int64_t{udt->size}) return kPathNone;
    if (HoldsVfptrAt(udt, offset)) {
        *name = kVftableMember;
        *type = VftableOf(udt);
        return kPathFound;
    }
    const int64_t bit = offset * 8;
    const vSymTypeData* fallback = nullptr;
    for (const vSymTypeData* member : udt->members) {
        const int64_t start = member->BitOffset();
        if (member->dataKind == kDataBaseMember) {
            vSymTypeUDT* base = BaseOfEntry(member);
            if (!base) continue;
            if (start < bit && bit < start + int64_t{base->size} * 8) {
                if (int r = InBase(base, name, type, (bit - start) / 8, depth)) return r;
            } else if (bit == start) {
                if (mode_ == 1) {
                    *name = "(" + base->name + "*)this";
                    *type = base;
                    return kPathFound;
                }
                if (base->VTableShape()) {
                    *name = kVftableMember;
                    *type = VftableOf(base);
                    return kPathFound;
                }
                if (int r = InBase(base, name, type, 0, depth)) return r;
            }
            continue;
        }
        if (vSymTypeUDT* inner = AsUDT(member->type)) {
            const bool inside = start < bit && bit < start + int64_t{inner->size} * 8;
            if (inside || (bit == start && (mode_ == 0 || member->name.empty()))) {
                std::string innerName;
                int r = Path(inner, &innerName, type, (bit - start) / 8, depth + 1);
                if (r == kPathFound || r == kPathNarrower) *name = JoinPath(member->name, innerName);
                return r;
            }
        }
        const int64_t bits = static_cast<int64_t>(MemberBits(member));
        if (bit == start) {
            if (udt->IsUnion() && mode_ == 0 && bits != widthBits_) {
                fallback = member;  // a member of the access width is preferred
                continue;
            }
            if (mode_ == 1) {
                *name = member->name;
                *type = member->type;
                return bits >= widthBits_ ? kPathFound : kPathNarrower;
            }
            TakeWhole(member, name, type);
            return kPathFound;
        }
        if (start < bit && bit < start + bits) {
            if (vSymTypeArray* array = AsArray(member->type))
                return InArray(member, array, bit - start, name, type, depth);
            if (udt->IsUnion()) return InUnion(udt, name, type, offset, depth);
            return kPathUnnamed;
        }
    }
    if (fallback) {
        *name = fallback->name;
        *type = fallback->type;
        return kPathFound;
    }
    return kPathNone;
}

int PathSearch::InBase(vSymTypeUDT* base, std::string* name, vSymType** type, int64_t offset, int depth) {
    const size_t mark = steps_.size();
    std::string baseName;
    vSymType* baseType = nullptr;
    int r = Path(base, &baseName, &baseType, offset, depth + 1);
    if (r == kPathNone) {
        steps_.resize(mark);
        return r;
    }
    *name = std::move(baseName);
    *type = baseType;
    return r;
}

int PathSearch::InArray(const vSymTypeData* member, vSymTypeArray* array, int64_t bitsInside, std::string* name,
                        vSymType** type, int depth) {
    const int64_t elementSize = SizeOf(array->element);
    if (elementSize <= 0) {  // no element size to divide by: the offset stays unnamed
        *name = member->name;
        *type = member->type;
        return kPathUnnamed;
    }
    const int64_t inside = bitsInside / 8;
    const int64_t rest = inside % elementSize;
    *name = member->name + "[" + std::to_string(inside / elementSize) + "]";
    steps_.push_back(TypeRef{nullptr, array, static_cast<int32_t>(rest)});
    *type = array->element;
    if (rest == 0) return kPathFound;
    vSymTypeUDT* element = AsUDT(array->element);
    if (!element) return kPathUnnamed;
    std::string innerName;
    int r = Path(element, &innerName, type, rest, depth + 1);
    if (!innerName.empty()) *name += "." + innerName;
    return r;
}

// Inside a union member that is not an array: the structure member of the
// union that holds the offset names it.
int PathSearch::InUnion(vSymTypeUDT* udt, std::string* name, vSymType** type, int64_t offset, int depth) {
    for (const vSymTypeData* member : udt->members) {
        if (vSymTypeUDT* inner = AsUDT(member->type)) {
            const bool tried = offset != 0 ? offset < int64_t{inner->size} : (mode_ == 0 || member->name.empty());
            if (tried) {
                std::string innerName;
                int r = Path(inner, &innerName, type, offset, depth + 1);
                if (r == kPathNone || r == kPathUnnamed) return r;
                *name = JoinPath(member->name, innerName);
                return r;  // a narrower member stays narrower
            }
        }
        if (offset == 0 && static_cast<int64_t>(MemberBits(member)) == widthBits_) {
            TakeWhole(member, name, type);
            return kPathFound;
        }
    }
    return kPathNone;
}

void PathSearch::TakeWhole(const vSymTypeData* member, std::string* name, vSymType** type) {
    *name = member->name;
    *type = member->type;
    if (mode_ != 0) return;
    if (vSymTypeArray* array = AsArray(member->type)) {
        *name += "[0]";
        steps_.push_back(TypeRef{nullptr, array, 0});
        *type = array->element;
    }
}

}  // namespace

vSymTypeUDT* BaseOfEntry(const vSymTypeData* member) {
    if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) return nullptr;
    return static_cast<vSymTypeBaseClass*>(member->type)->base;
}

vSymTypeArray* AsArray(vSymType* type) {
    for (int hops = 0; type && hops < kMaxMemberDepth; ++hops) {
        if (type->tag == kTagArrayType) return static_cast<vSymTypeArray*>(type);
        if (type->tag != kTagTypedef) return nullptr;
        type = static_cast<vSymTypeTypedef*>(type)->underlying;
    }
    return nullptr;
}

uint64_t MemberBits(const vSymTypeData* member) {
    const uint32_t bits = member->BitLength();
    return bits == 0 || bits == 0xFFFFFFFFu ? uint64_t{SizeOf(member->type)} * 8 : bits;
}

vSymType* LocateMember(vSymTypeUDT* udt, int64_t offset, vSymTypeUDT** container) {
    if (container) *container = nullptr;
    for (int depth = 0; udt && depth <= kMaxMemberDepth; ++depth) {
        if (offset < 0 || offset >= int64_t{udt->size}) return nullptr;
        if (HoldsVfptrAt(udt, offset)) return VftableOf(udt);
        const int64_t bit = offset * 8;
        vSymTypeUDT* next = nullptr;
        for (vSymTypeData* member : udt->members) {
            const int64_t start = member->BitOffset();
            if (member->dataKind == kDataBaseMember) {
                vSymTypeUDT* base = BaseOfEntry(member);
                if (!base || bit < start || bit >= start + int64_t{base->size} * 8) continue;
                if (bit == start && base->VTableShape()) return VftableOf(base);
                next = base;
            } else if (bit == start) {
                if (container) *container = udt;
                return member;
            } else if (vSymTypeUDT* inner = AsUDT(member->type)) {
                if (start < bit && bit < start + int64_t{inner->size} * 8) next = inner;
            }
            if (next) {
                offset = (bit - start) / 8;
                break;
            }
        }
        udt = next;
    }
    return nullptr;
}

std::vector<TypeRef>& MemberSearchResult() {
    static std::vector<TypeRef> steps;
    return steps;
}

int FindMemberPath(vSymTypeUDT* udt, std::string* name, vSymType** type, int32_t offset, int32_t width, int mode) {
    std::vector<TypeRef>& steps = MemberSearchResult();
    steps.clear();
    std::string foundName;
    vSymType* foundType = nullptr;
    int answer = PathSearch(mode, width, steps).Path(udt, &foundName, &foundType, offset, 0);
    if (answer == kPathNone) {
        steps.clear();
        return answer;
    }
    if (name) *name = std::move(foundName);
    if (type) *type = foundType;
    return answer;
}

vSymType* MemberAtOffset(vSymTypeUDT* udt, int32_t offset) { return LocateMember(udt, offset, nullptr); }

vSymType* VftableType() { return VftableIn(gSymTypes); }

}  // namespace operands
