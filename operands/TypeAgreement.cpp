/*
 * AgreeType runs AgreeOnce in rounds until one reports no change, one settles the chain, or the
 * round bound is reached. Each round first gives an untyped chain its entity's type and untyped
 * constants their text. It then splits both types into declarator levels and base and tries, in
 * order, first-member substitution, conversion to an expected structure, retyping a string's
 * owner, and finally a cast. The chain's typeRef and the caller's CastList are the state all steps
 * share.
 */
#include "operands/TypeAgreement.h"

#include <vector>

#include "vars/CppOperatorCode.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "operands/MemberPath.h"
#include "operands/Members.h"
#include "operands/OperandHooks.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "vars/NumberFormat.h"
#include "vars/StringLiteral.h"

namespace operands {
namespace {

// What one round of agreement did.
enum Round { kUnchanged, kRewritten, kSettled };

// A kRewritten chain is examined again, so nested first members can keep rewriting; the bound
// stops that, and AgreeType still reports a change.
constexpr int kMaxRounds = 8;
constexpr uint32_t kCharacterStringKinds = 2;  // special kinds 0 and 1: narrow and wide strings

// A type split into its declarator levels (outermost first) and its base.
struct Decomposed {
    TypeDeclaratorList levels;
    vSymType* base = nullptr;
};

// A null type leaves base null, which AgreeOnce reads as nothing to agree.
Decomposed Decompose(vSymType* type) {
    Decomposed d;
    if (type) d.base = type->StripDeclarators(d.levels);
    return d;
}

// Only the level count and whether each level is of kind 3 are compared, so any two levels of
// other kinds at the same depth match.
bool SameLevels(const Decomposed& a, const Decomposed& b) {
    if (a.levels.Count() != b.levels.Count()) return false;
    for (int i = 0; i < a.levels.Count(); ++i) {
        bool aReference = a.levels[i].kind == 3;
        bool bReference = b.levels[i].kind == 3;
        if (aReference != bReference) return false;
    }
    return true;
}

bool IsSpecialString(const vSymType* type) {
    return type && type->tag == kTagSpecialType &&
           static_cast<const vSymTypeSpecial*>(type)->specialKind < kCharacterStringKinds;
}

bool IsCharacter(const vSymType* type) {
    return type && (type->IsBasicKind(kBasicChar) || type->IsBasicKind(kBasicWChar) || IsSpecialString(type));
}

bool IsFloating(const vSymType* type) { return type->IsBasicKind(kBasicFloat) || type->IsBasicKind(kBasicDouble); }

// One structure is the other or derives from it.
bool RelatedStructures(vSymTypeUDT* a, vSymTypeUDT* b) {
    // Derivation is tried both ways, so a base structure expected where a derived one stands, or
    // the reverse, needs nothing.
    return a->name == b->name || a->IsDerivedFrom(b->name) || b->IsDerivedFrom(a->name);
}

// Step 2: a constant without type under an expected type prints the way the
// type reads it.
Round AgreeConstant(Var& chain, vSymType* expected) {
    vSymType* type = WithoutTypedefs(expected);
    if (!type) return kUnchanged;
    std::string text;
    if (type->IsBasic() && !type->IsBasicKind(kBasicVoid) && !type->IsBasicKind(kBasicNone)) {
        // Floating types format only the low 32 bits of the value; other basic types print it in
        // decimal.
        text = IsFloating(type) ? FormatFloatBits(uint32_t(chain.value), 9) : FormatDecimal(chain.value);
    } else {
        vSymType* pointee = PointeeOf(type);
        // The enumerator is looked up in the expected enum or, for a pointer, in the enum it
        // points to.
        vSymType* enumType = type->IsEnum() ? type : pointee && pointee->IsEnum() ? WithoutTypedefs(pointee) : nullptr;
        if (enumType && enumType->tag == kTagEnum)
            static_cast<vSymTypeEnum*>(enumType)->GetEnumeratorName(chain.value, text);
        // Zero under a pointer reads as NULL only when no enumerator name was found.
        if (text.empty() && chain.value == 0 && IsPointerType(type)) text = "NULL";
    }
    // With no text the chain takes its default type and AgreeOnce goes on comparing with that
    // type.
    if (text.empty()) {
        chain.SetDefaultType();
        return kUnchanged;
    }
    // The constant's width is read before SetName and written back after it.
    uint8_t width = chain.dataType;
    chain.SetName(text, kVarName);
    chain.dataType = width;
    // The expected type is stored with its typedefs, not the stripped one used above.
    chain.typeRef.type = expected;
    return kSettled;
}

// Step 5: a structure met by another type's expectation stands for the
// first member (of its first member ...) that has the expected type; a
// virtual-table pointer there takes the address instead.
Round AgreeStructures(Var& chain, vSymTypeUDT* mine, vSymType* expected, CastList& cast) {
    std::string path;
    vSymTypeUDT* structure = mine;
    // Example: expecting int from struct A whose first member b is a struct B starting with int x
    // gives path "b.x".
    for (int depth = 0; depth < kMaxTypeDepth && structure; ++depth) {
        vSymType* first = MemberAtOffset(structure, 0);
        if (!first) break;
        if (first->tag == kTagSpecialType) {
            cast.PushOperatorFront(kCppAddressOf);
            return kSettled;
        }
        if (first->tag != kTagData) break;
        if (!path.empty()) path += '.';
        path += first->GetName();
        vSymType* type = first->GetType();
        if (SameType(type, expected)) {
            // For IsThis chains the path replaces the name; otherwise it is appended after a dot.
            if (IsThis(chain)) {
                chain.name = path;
                chain.typeRef = TypeRef{type, structure, 0};
            } else {
                AppendMemberPath(chain, kOpDot, path, TypeRef{type, structure, 0});
            }
            // The next round compares the member's type, equal to the expected one, and ends with
            // no further change.
            return kRewritten;
        }
        structure = StructureOf(type);
    }
    return kUnchanged;
}

// Step 5: a structure expected where the chain is of another size.
Round ConvertToStructure(Var& chain, vSymType* expected) {
    // A single element can only retype its own stack slot; otherwise a warning is logged and the
    // round settles with no cast.
    if (chain.IsSingle()) {
        if (chain.kind == kVarStack && RetypeStackSlot(chain.stackOffset, expected)) {
            chain.typeRef.type = expected;
            return kSettled;
        }
        gMessage.Message(kMsgWarn, "Var: Can't convert element to UDT " + chain.LeafText(kOpNone));
        return kSettled;
    }
    // A longer chain drops its last element, with its closing bracket after an index, so the owner
    // before it is typed as the structure, or as a pointer to it after an arrow.
    int joining = chain.LastOperator();
    chain.RemoveLast();
    if (joining == kOpIndex) chain.RemoveClosingBracket();
    chain.typeRef.type = joining == kOpArrow && gSymTypes ? gSymTypes->CreatePointer(expected, false) : expected;
    return kRewritten;
}

// Step 6: a string literal met by a character pointer types the datum it
// comes from; a datum that grew may now cover the symbols after it.
Round AgreeString(Var& chain) {
    vSymType* type = StringOwnerType(chain.Type());
    bool sizeChanged = false;
    // Nothing changes when no owner type comes from the string or RetypeOwner refuses it, as for
    // an argument whose size would differ.
    if (!type || !RetypeOwner(chain.typeRef, type, &sizeChanged)) return kUnchanged;
    chain.typeRef.type = type;
    vSymType* owner = chain.typeRef.owner;
    if (gSymTypes && owner && chain.entity && chain.entity->symbol == owner) {
        std::string name = owner->GetName();
        if (gSymTypes->RemoveCrossSymbols(owner)) ReportReplacedSymbol(name);
    }
    return kSettled;
}

Round AgreeOnce(Var& chain, const TypeRef& expected, CastList& cast) {
    // An entity of kind 1 whose symbol has no type falls back to its signature.
    if (!chain.Type() && chain.entity && chain.entity->symbol) {
        vSymType* type = chain.entity->symbol->GetType();
        if (!type && chain.entity->kind == 1) type = chain.entity->Signature();
        chain.typeRef.type = type;
    }
    if (!chain.Type() && chain.IsSingle() && chain.IsConstant()) {
        Round round = AgreeConstant(chain, expected.type);
        if (round != kUnchanged) return round;
    }
    vSymType* type = chain.Type();
    if (!type) return kUnchanged;
    // A call is compared by the type its function type holds, not by the function type itself.
    if (chain.kind == kVarCall && type->tag == kTagFunctionType) type = type->GetType();
    Decomposed mine = Decompose(type);
    Decomposed wanted = Decompose(expected.type);
    if (!mine.base || !wanted.base) return kUnchanged;

    vSymType* wantedType = WithoutTypedefs(expected.type);
    // Under a void pointer only a value with no levels, not a string, not an element, and marked
    // wholeObject if a structure, goes further.
    if (wantedType && wantedType->IsVoidPointer()) {
        // A void pointer takes any pointer, array or string as it is.
        if (mine.levels.Count() > 0 || IsSpecialString(mine.base)) return kUnchanged;
        if (chain.addressing == kAddrElement || (StructureOf(type) && !chain.wholeObject)) return kUnchanged;
    }

    // No change is needed for equal types, for equal levels over equal bases, or for equal levels
    // over related structures.
    if (SameType(type, expected.type)) return kUnchanged;
    vSymTypeUDT* myStructure = StructureOf(mine.base);
    vSymTypeUDT* wantedStructure = StructureOf(wanted.base);
    bool sameLevels = SameLevels(mine, wanted);
    if (sameLevels && SameType(mine.base, wanted.base)) return kUnchanged;
    if (sameLevels && myStructure && wantedStructure && RelatedStructures(myStructure, wantedStructure))
        return kUnchanged;
    if (myStructure && mine.levels.Count() == 0) {
        Round round = AgreeStructures(chain, myStructure, expected.type, cast);
        if (round != kUnchanged) return round;
    }
    // Example: a 4-byte int where an 8-byte structure is expected is converted; a structure value
    // never is here.
    if (wantedStructure && wanted.levels.Count() == 0 && (mine.levels.Count() > 0 || !myStructure) &&
        SizeOf(type) != SizeOf(wantedStructure))
        return ConvertToStructure(chain, expected.type);

    // Only the string leaf under a single-level character type, such as char*, retypes its owner.
    if (chain.name == kStringLeafName && wanted.levels.Count() == 1 && IsCharacter(wanted.base))
        return AgreeString(chain);

    if (mine.base->IsBasic() && wanted.base->IsBasic() && !SameType(mine.base, wanted.base)) {
        gMessage.Message(kMsgWarn, "Var: Comparision different base types: " + type->GetName() + " -> " +
                                       expected.type->GetName());
        return kUnchanged;
    }
    if (chain.name == "`vftable'" &&
        (!chain.wholeObject || chain.kind == kVarMethodObject || chain.kind == kVarVirtualObject))
        return kUnchanged;
    if (wanted.base->tag == kTagFunctionType) return kUnchanged;  // no text for a function type's cast
    // One flag per expected level, true for kind 3, shapes the cast; clearing first leaves this as
    // the only cast.
    std::vector<bool> references;
    for (int i = 0; i < wanted.levels.Count(); ++i) references.push_back(wanted.levels[i].kind == 3);
    cast.Clear();
    cast.AppendCast(wanted.base->GetName(), references);
    return kSettled;
}

}  // namespace

bool AgreeType(Var& chain, const TypeRef& expected, CastList& cast) {
    if (!expected.type) return false;
    // The caught exception object keeps its own type.
    if (chain.name == "pExc") return false;
    bool changed = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        Round result = AgreeOnce(chain, expected, cast);
        if (result == kUnchanged) break;
        changed = true;
        if (result == kSettled) break;
    }
    return changed;
}

bool RewriteDereference(Var& chain, CastList& cast) {
    // Element addressing or a prefix operator keeps the index form.
    if (!IsDereferenceCandidate(chain) || chain.addressing == kAddrElement || chain.prefixOp != kOpNone) return false;
    Var* last = chain.Last();
    if (last->brackets.Closing() > 1) return false;
    // Nothing before the index may bind less tightly than the dereference.
    if (chain.MainOperator(false)) return false;
    // The owner must be a pointer, so an array's [0] stays an index.
    if (!IsPointerType(chain.typeRef.owner)) return false;
    Var* before = last->prev;
    // The postfix operator moves to the previous element so it survives the removal of the index.
    if (last->postfixOp != kOpNone) before->postfixOp = last->postfixOp;
    chain.RemoveLast();
    chain.RemoveClosingBracket();
    // The object of a method call keeps its kind: it is bracketed before
    // its member, (*p)->Area().
    if (chain.kind != kVarMethodObject && chain.kind != kVarVirtualObject) chain.kind = kVarDereference;
    cast.PushOperatorFront(kCppDereference);
    return true;
}

}  // namespace operands
