/*
 * Enumerations print as their short name or as a full definition, and compare equal by tag and
 * name alone. They own their enumerators as constant data symbols. AddEnumerator creates each
 * constant with the underlying type and keeps the value in its third location word.
 * GetEnumeratorName reads that word back when it scans the list.
 */
#include "symbols/vSymTypeEnum.h"

#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"

std::string vSymTypeEnum::GetDeclaration(const std::string& varName, int column) const {
    return AlignDeclaration(GetShortName(), column, varName);
}

bool vSymTypeEnum::IsEqual(const vSymType* other) const {
    return other && other->tag == tag && static_cast<const vSymTypeEnum*>(other)->name == name;
}

void vSymTypeEnum::PrintDeclaration(host::qfile* file, int indent, const std::string& varName) const {
    host::qfputs(EnumDefinition(*this, indent, varName).c_str(), file);
}

// The variant code goes in word 0 and the value, reinterpreted as unsigned, goes in word 2, so -1
// is stored as 0xFFFFFFFF. Enumerators keep the order in which they were added.
vSymTypeData* vSymTypeEnum::AddEnumerator(const std::string& enumeratorName, int32_t value, bool fixed,
                                          bool sizeKnown) {
    auto* constant = new vSymTypeData(Owner(), enumeratorName, kDataConstant, this, underlying);
    constant->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    constant->location[0] = kVariantInt32;
    constant->location[2] = static_cast<uint32_t>(value);
    if (Owner()) Owner()->Adopt(constant);
    enumerators.Add(constant);
    return constant;
}

// This is a linear scan in insertion order, so when two enumerators share a value the first one
// added wins. Word 2 is cast back to signed, so a stored 0xFFFFFFFF matches -1.
bool vSymTypeEnum::GetEnumeratorName(int32_t value, std::string& enumeratorName) const {
    for (const vSymTypeData* e : enumerators) {
        if (static_cast<int32_t>(e->Value()) == value) {
            enumeratorName = e->name;
            return true;
        }
    }
    return false;
}
