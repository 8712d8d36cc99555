/*
 * Gives basic, special and typedef types their declarations, equality and decorated-name codes.
 * Typedefs answer most questions by forwarding them to the type they name. Each forward runs under
 * a SymDepthGuard, so a cyclic typedef chain stops.
 */
#include "symbols/vSymTypeBasic.h"

#include <iterator>

#include "symbols/Declarations.h"

std::string vSymTypeBasic::GetDeclaration(const std::string& varName, int column) const {
    return AlignDeclaration(GetShortName(), column, varName);
}

bool vSymTypeBasic::IsEqual(const vSymType* other) const {
    // The tag check comes before the cast, so basicKind is read only from an object tagged as a
    // base type; two basic types are equal when their kinds match.
    return other && other->tag == tag && static_cast<const vSymTypeBasic*>(other)->basicKind == basicKind;
}

std::string vSymTypeBasic::GetDecoration() const {
    static const char* const kCodes[] = {"",  "X", "D", "_W", "F", "G", "H", "I",
                                         "M", "",  "_N", "", "",   "J", "K", "N"};
    // The table is indexed by basicKind; a kind past its end, or one whose entry is empty, gives
    // an empty code.
    return basicKind < std::size(kCodes) ? kCodes[basicKind] : "";
}

bool vSymTypeSpecial::IsEqual(const vSymType* other) const {
    return other && other->tag == tag && static_cast<const vSymTypeSpecial*>(other)->specialKind == specialKind;
}

std::string vSymTypeTypedef::GetDeclaration(const std::string& varName, int column) const {
    return AlignDeclaration(GetShortName(), column, varName);
}

// The questions a typedef passes on to the type it names.
#define FORWARD_TO_UNDERLYING(call, neutral)         \
    SymDepthGuard guard;                            \
    if (!underlying || guard.Exceeded()) return neutral; \
    return underlying->call

// Each guard raises the shared depth before the check. Along a cycle A -> B -> A, the forwarding
// recurses until the depth passes 200; the innermost call then returns the neutral value, and
// every outer level passes it back.
uint32_t vSymTypeTypedef::GetSize() const { FORWARD_TO_UNDERLYING(GetSize(), 0); }
vSymType* vSymTypeTypedef::StripDeclarators(TypeDeclaratorList& list) { FORWARD_TO_UNDERLYING(StripDeclarators(list), nullptr); }
bool vSymTypeTypedef::IsBasic() const { FORWARD_TO_UNDERLYING(IsBasic(), false); }
bool vSymTypeTypedef::IsPointer() const { FORWARD_TO_UNDERLYING(IsPointer(), false); }
bool vSymTypeTypedef::IsVoidPointer() const { FORWARD_TO_UNDERLYING(IsVoidPointer(), false); }
bool vSymTypeTypedef::IsPointerTo(uint32_t t) const { FORWARD_TO_UNDERLYING(IsPointerTo(t), false); }
bool vSymTypeTypedef::IsReference() const { FORWARD_TO_UNDERLYING(IsReference(), false); }
bool vSymTypeTypedef::IsReferenceTo(uint32_t t) const { FORWARD_TO_UNDERLYING(IsReferenceTo(t), false); }
bool vSymTypeTypedef::IsArray() const { FORWARD_TO_UNDERLYING(IsArray(), false); }
bool vSymTypeTypedef::IsEnum() const { FORWARD_TO_UNDERLYING(IsEnum(), false); }
bool vSymTypeTypedef::IsUDT() const { FORWARD_TO_UNDERLYING(IsUDT(), false); }
bool vSymTypeTypedef::IsUnion() const { FORWARD_TO_UNDERLYING(IsUnion(), false); }

#undef FORWARD_TO_UNDERLYING

// A typedef equals what the other object considers equal to its underlying type.
bool vSymTypeTypedef::IsEqual(const vSymType* other) const {
    SymDepthGuard guard;
    if (!other || !underlying || guard.Exceeded()) return false;
    // The comparison is turned round onto the other object. For two typedefs of int, T1 asks T2 to
    // compare with int, T2 asks int to compare with its own int, and the kinds match.
    return other->IsEqual(underlying);
}
