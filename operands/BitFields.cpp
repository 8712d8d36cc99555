/*
 * Recognises shifts and masks applied to a structure member as reads or writes of one of its bit
 * fields. MemberPlace reads the structure and byte offset from the target's typeRef, and each
 * rewrite turns that into a bit position (8 × offset plus the shift). FindBitField then looks that
 * position and width up through Search, which descends into base classes and nested structures. On
 * a match, the target takes the field's type, a trimmed leaf name and, for a shifted read, the
 * bit-field kind with its shift and mask.
 */
#include "operands/BitFields.h"

#include <bit>

#include "operands/Members.h"
#include "symbols/vMsSymType.h"

namespace operands {
namespace {

// Only a member whose data kind is a base member and whose type carries the base-class tag gives a
// structure; any other member answers nullptr.
vSymTypeUDT* BaseOf(const vSymTypeData* member) {
    if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) return nullptr;
    return static_cast<vSymTypeBaseClass*>(member->type)->base;
}

std::string JoinPath(const std::string& outer, const std::string& inner) {
    if (outer.empty()) return inner;
    if (inner.empty()) return outer;
    return outer + "." + inner;
}

// Positions are in bits from the start of `udt`, and each recursion subtracts the member's start.
// A match inside a base keeps the inner name alone, while a nested structure prefixes its member
// name. For example, "flags" at bit 3 of member "p" at bit 32 is found at position 35 as
// "p.flags".
bool Search(vSymTypeUDT* udt, int64_t position, int32_t width, BitFieldMember* found, int depth) {
    if (!udt || depth > kMaxTypeDepth) return false;
    for (vSymTypeData* member : udt->members) {
        int64_t start = member->BitOffset();
        if (vSymTypeUDT* base = BaseOf(member)) {
            if (start <= position && position < start + int64_t(base->size) * 8 &&
                Search(base, position - start, width, found, depth + 1))
                return true;
            continue;
        }
        // Both start and length must match, so a 5-bit field is not found by a 4-bit mask.
        if (start == position && int64_t(member->BitLength()) == width) {
            found->path = member->name;
            found->type = member->type;
            return true;
        }
        vSymTypeUDT* inner = StructureOf(member->type);
        if (inner && start <= position && position < start + int64_t(inner->size) * 8 &&
            Search(inner, position - start, width, found, depth + 1)) {
            found->path = JoinPath(member->name, found->path);
            return true;
        }
    }
    return false;
}

// The structure and the byte offset in it that the target's member has.
bool MemberPlace(const Var& target, vSymTypeUDT** udt, int64_t* offset) {
    if (target.kind == kVarBitField || target.typeRef.index < 0) return false;
    *udt = StructureOf(target.typeRef.owner);
    *offset = target.typeRef.index;
    return *udt != nullptr;
}

// The constant a chain ends in when `op` joins it; false otherwise.
bool TrailingConstant(const Var& chain, int op, int32_t* value) {
    const Var* last = chain.Last();
    // A single-element chain has no trailing constant. The element before the constant must carry
    // `op`, the operator that joins it.
    if (last == &chain || !last->IsConstant() || !last->prev || last->prev->op != op) return false;
    *value = last->value;
    return true;
}

// The leaf `element` takes a member path: the components that the elements
// before it already name (joined by ".") are left out.
void SetLeafFromPath(Var& element, const std::string& path) {
    size_t dot = path.find('.');
    if (dot == std::string::npos) {
        element.name = path;
        return;
    }
    std::string first = path.substr(0, dot);
    // `distance` is how many elements back the first path component already stands as a name
    // reached through a dot. That many leading components are dropped, so with "a" one element
    // back, "a.b.c" leaves "b.c".
    int distance = 0;
    int count = 0;
    for (Var* e = element.prev; e; e = e->prev) {
        ++count;
        if (e->name == first && e->prev && e->prev->op == kOpDot) {
            distance = count;
            break;
        }
    }
    if (distance == 0) {
        element.name = path;
        return;
    }
    size_t from = 0;
    for (int i = 0; i < distance && from != std::string::npos; ++i) {
        size_t next = path.find('.', from);
        from = next == std::string::npos ? next : next + 1;
    }
    element.name = from == std::string::npos ? path : path.substr(from);
}

// The shift and width of a mask that is one run of one-bits.
bool SingleRun(uint32_t mask, int32_t* shift, int32_t* width) {
    if (mask == 0) return false;
    *shift = std::countr_zero(mask);
    uint32_t run = mask >> *shift;
    // `run & (run + 1)` is zero only for contiguous low ones. For example, mask 0x38 gives shift
    // 3, run 7 and width 3.
    if ((run & (run + 1)) != 0) return false;
    *width = std::popcount(run);
    return true;
}

}  // namespace

bool FindBitField(vSymTypeUDT* udt, int64_t position, int32_t width, BitFieldMember* found) {
    *found = BitFieldMember();
    return Search(udt, position, width, found, 0);
}

bool RewriteMaskedBitField(Var& target, uint32_t mask) {
    vSymTypeUDT* udt = nullptr;
    int64_t offset = 0;
    // The mask must be a run of ones from bit 0, since a preceding right shift has already moved
    // the field down. For example, (x >> 4) & 7 at byte offset 2 looks for 3 bits at bit 20.
    if (mask == 0 || (mask & (mask + 1)) != 0 || !MemberPlace(target, &udt, &offset)) return false;
    int32_t shift = 0;
    bool shifted = TrailingConstant(target, kOpShr, &shift) && shift > 0 && shift < 32;
    if (!shifted) shift = 0;
    BitFieldMember found;
    if (!FindBitField(udt, shift + 8 * offset, std::popcount(mask), &found)) return false;
    if (shifted) target.RemoveLast();
    target.typeRef.type = found.type;
    // A zero shift leaves the kind as it is; only the type and leaf name change.
    if (shift != 0) {
        target.kind = kVarBitField;
        target.auxA = shift;
        target.auxB = int32_t(mask);
    }
    SetLeafFromPath(*target.Last(), found.path);
    return true;
}

bool RewriteSignExtendedBitField(Var& target, int32_t shift) {
    vSymTypeUDT* udt = nullptr;
    int64_t offset = 0;
    if (!MemberPlace(target, &udt, &offset)) return false;
    int32_t left = 0;
    bool shifted = TrailingConstant(target, kOpShl, &left) && left > 0;
    if (!shifted) left = 0;
    // A right shift of `shift` after a left shift of `left` keeps 32 − shift bits starting at
    // shift − left. For example, << 20 then >> 24 gives 8 bits at bit 4 and auxB 0xFF.
    if (shift <= 0 || shift > 31 || left > shift) return false;
    BitFieldMember found;
    if (!FindBitField(udt, (shift - left) + 8 * offset, 32 - shift, &found)) return false;
    if (shifted) target.RemoveLast();
    target.typeRef.type = found.type;
    target.kind = kVarBitField;
    target.auxA = shift - left;
    target.auxB = int32_t((uint32_t(1) << (32 - shift)) - 1);
    SetLeafFromPath(*target.Last(), found.path);
    return true;
}

bool FindOrBitField(const Var& target, uint32_t mask, BitFieldMember* found) {
    vSymTypeUDT* udt = nullptr;
    int64_t offset = 0;
    int32_t shift = 0, width = 0;
    if (!MemberPlace(target, &udt, &offset)) return false;
    if (mask == 0) return false;
    shift = std::countr_zero(mask);
    uint32_t run = mask >> shift;
    // countr_one takes only the lowest run, so any higher one-bits in the mask are ignored here.
    width = std::countr_one(run);
    return FindBitField(udt, shift + 8 * offset, width, found);
}

bool RewriteBitFieldAssignment(Var& target, Var& value) {
    int32_t constant = 0;
    bool clearing = TrailingConstant(value, kOpAnd, &constant);
    if (!clearing && !TrailingConstant(value, kOpOr, &constant)) return false;
    // A clearing `and` keeps the bits it does not name, so the field is the complement. For
    // example, & 0xFFFFFF0F gives mask 0xF0, shift 4 and width 4.
    uint32_t mask = clearing ? ~uint32_t(constant) : uint32_t(constant);
    int32_t shift = 0, width = 0;
    vSymTypeUDT* udt = nullptr;
    int64_t offset = 0;
    if (!SingleRun(mask, &shift, &width) || !MemberPlace(target, &udt, &offset)) return false;
    BitFieldMember found;
    if (!FindBitField(udt, shift + 8 * offset, width, &found)) return false;
    target.typeRef.type = found.type;
    SetLeafFromPath(*target.Last(), found.path);
    uint8_t valueWidth = value.dataType;
    // The stored value becomes 0 when clearing, or all ones of the field's width when setting.
    // Width 32 is handled separately because a 32-bit shift of a uint32_t is undefined. The
    // operand's dataType is kept across SetConstant.
    value.SetConstant(clearing ? 0 : int32_t(width >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << width) - 1));
    value.dataType = valueWidth;
    return true;
}

}  // namespace operands
