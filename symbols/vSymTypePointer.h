// Declarator types: pointers (and C++ references) and arrays.
#pragma once

#include "symbols/vSymType.h"

class vSymTypePointer : public vSymType {
public:
    vSymTypePointer(vMsSymType* owner, vSymType* pointee, uint32_t reference)
        : vSymType(owner, kTagPointerType), pointee(pointee), reference(reference) {}

    const char* GetTagName() const override { return "SymTagPointerType"; }
    std::string GetShortName() const override;
    std::string GetName() const override;
    std::string GetDeclaration(const std::string& varName, int column) const override;
    int GetShortNameLength() const override;
    uint32_t GetSize() const override { return 4; }
    vSymType* GetType() const override { return pointee; }
    vSymType* StripDeclarators(TypeDeclaratorList& list) override;
    bool IsEqual(const vSymType* other) const override;
    bool IsPointer() const override { return reference != 1; }
    bool IsVoidPointer() const override;
    bool IsPointerTo(uint32_t tag) const override;
    bool IsReference() const override { return reference == 1; }
    bool IsReferenceTo(uint32_t tag) const override;

    // "*" for a pointer, "&" for a reference, "Pt::*" for a pointer to a
    // member of Pt (the class's full name, or its short name when `shortName`).
    std::string Sigil(bool shortName = false) const;

    vSymType* pointee;
    uint32_t reference;  // 1: C++ reference, 0: pointer
    // Qualifiers of the pointee (kModConst, kModVolatile): "const char*".
    // They belong to this use of the pointee, not to the shared object.
    uint16_t pointeeModifiers = 0;
    // The class (a UDT) of a pointer to a data member or member function
    // ("int Pt::*"); none for an ordinary pointer or reference.
    vSymType* memberClass = nullptr;
};

class vSymTypeArray : public vSymType {
public:
    vSymTypeArray(vMsSymType* owner, int32_t count, vSymType* element, vSymType* indexType, uint32_t totalSize)
        : vSymType(owner, kTagArrayType), count(count), element(element), indexType(indexType), totalSize(totalSize) {}

    const char* GetTagName() const override { return "SymTagArrayType"; }
    std::string GetName() const override;
    std::string GetDeclaration(const std::string& varName, int column) const override;
    int GetShortNameLength() const override;
    uint32_t GetSize() const override;
    vSymType* GetType() const override { return element; }
    void SetType(vSymType* type) override { element = type; }
    vSymType* StripDeclarators(TypeDeclaratorList& list) override;
    bool IsEqual(const vSymType* other) const override;
    bool IsArray() const override { return true; }

    int32_t count;
    vSymType* element;
    vSymType* indexType;
    uint32_t totalSize;  // bytes, as recorded
    uint16_t elementModifiers = 0;  // qualifiers of the elements: "const int [4]"
};
