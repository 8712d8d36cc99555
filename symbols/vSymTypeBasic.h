// Named leaf types: basic types, special types (the quoted compiler names
// such as `vftable') and typedefs.
#pragma once

#include "symbols/vSymType.h"

// Basic kinds: 0 none, 1 void, 2 char, 3 wchar_t, 4 short, 5 unsigned short,
// 6 int, 7 unsigned int, 8 float, 10 bool, 13 long, 14 unsigned long,
// 15 double.
enum BasicKind : uint32_t {
    kBasicNone = 0,
    kBasicVoid = 1,
    kBasicChar = 2,
    kBasicWChar = 3,
    kBasicShort = 4,
    kBasicUShort = 5,
    kBasicInt = 6,
    kBasicUInt = 7,
    kBasicFloat = 8,
    kBasicBool = 10,
    kBasicLong = 13,
    kBasicULong = 14,
    kBasicDouble = 15,
};

class vSymTypeBasic : public vSymTypeHashTable {
public:
    vSymTypeBasic(vMsSymType* owner, std::string name, uint32_t basicKind, uint32_t size)
        : vSymTypeHashTable(owner, kTagBaseType, std::move(name)), basicKind(basicKind), size(size) {}

    const char* GetTagName() const override { return "SymTagBaseType"; }
    std::string GetDeclaration(const std::string& varName, int column) const override;
    uint32_t GetSize() const override { return size; }
    vSymType* StripDeclarators(TypeDeclaratorList&) override { return this; }
    bool IsEqual(const vSymType* other) const override;
    bool IsBasic() const override { return true; }
    bool IsBasicKind(uint32_t kind) const override { return basicKind == kind; }
    std::string GetDecoration() const override;

    uint32_t basicKind;
    uint32_t size;
};

class vSymTypeSpecial : public vSymTypeHashTable {
public:
    vSymTypeSpecial(vMsSymType* owner, std::string name, uint32_t specialKind)
        : vSymTypeHashTable(owner, kTagSpecialType, std::move(name)), specialKind(specialKind) {}

    const char* GetTagName() const override { return "SymTagSpecialType"; }
    vSymType* StripDeclarators(TypeDeclaratorList&) override { return this; }
    bool IsEqual(const vSymType* other) const override;
    bool IsSpecial() const override { return true; }

    uint32_t specialKind;
};

// Kinds of special types: the character types of narrow and wide string
// literals, and the virtual-function table pointer ("`vftable'").
enum SpecialKind : uint32_t {
    kSpecialNarrowString = 0,
    kSpecialWideString = 1,
    kSpecialVftable = 2,
};

// Whether `type` is the special virtual-function table pointer type.
inline bool IsVftableType(const vSymType* type) {
    return type && type->tag == kTagSpecialType &&
           static_cast<const vSymTypeSpecial*>(type)->specialKind == kSpecialVftable;
}

// A typedef answers the size and the kind questions of what it names (but not
// IsBasicKind and IsSpecial).
class vSymTypeTypedef : public vSymTypeHashTable {
public:
    vSymTypeTypedef(vMsSymType* owner, std::string name, vSymType* underlying)
        : vSymTypeHashTable(owner, kTagTypedef, std::move(name)), underlying(underlying) {}

    const char* GetTagName() const override { return "SymTagTypedef"; }
    std::string GetDeclaration(const std::string& varName, int column) const override;
    uint32_t GetSize() const override;
    vSymType* GetType() const override { return underlying; }
    vSymType* StripDeclarators(TypeDeclaratorList& list) override;
    bool IsEqual(const vSymType* other) const override;
    bool IsBasic() const override;
    bool IsPointer() const override;
    bool IsVoidPointer() const override;
    bool IsPointerTo(uint32_t tag) const override;
    bool IsReference() const override;
    bool IsReferenceTo(uint32_t tag) const override;
    bool IsArray() const override;
    bool IsEnum() const override;
    bool IsUDT() const override;
    bool IsUnion() const override;

    vSymType* underlying;
};
