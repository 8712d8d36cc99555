// Enumerations with their enumerators (constant data objects).
#pragma once

#include "symbols/vSymType.h"

class vSymTypeData;

class vSymTypeEnum : public vSymTypeHashTable {
public:
    vSymTypeEnum(vMsSymType* owner, std::string name, vSymType* underlying, uint16_t property)
        : vSymTypeHashTable(owner, kTagEnum, std::move(name)), property(property), underlying(underlying) {}

    const char* GetTagName() const override { return "SymTagEnum"; }
    std::string GetDeclaration(const std::string& varName, int column) const override;
    uint32_t GetSize() const override { return 4; }
    vSymType* StripDeclarators(TypeDeclaratorList&) override { return this; }
    bool IsEqual(const vSymType* other) const override;
    bool IsEnum() const override { return true; }
    void PrintDeclaration(host::qfile* file, int indent, const std::string& varName) const override;

    // A constant of the underlying type appended to the enumerators.
    vSymTypeData* AddEnumerator(const std::string& enumeratorName, int32_t value, bool fixed, bool sizeKnown);
    // Copies the name of the enumerator with `value`; false when none has it.
    bool GetEnumeratorName(int32_t value, std::string& enumeratorName) const;

    uint16_t property;
    vSymType* underlying;
    Array<vSymTypeData*> enumerators;
};
