// User-defined types (struct, class, union) and the objects that hang off
// them: base classes, methods, friends, nested types, virtual tables and
// their shapes.
#pragma once

#include "symbols/vSymType.h"

class vSymTypeData;
class vSymTypeBaseClass;
class vSymTypeMethod;
class vSymTypeFriend;
class vSymTypeNested;
class vSymTypeVTable;
class vSymTypeFunctionSignature;
class vSymTypeVTableShape;

enum UdtKind : uint32_t {
    kUdtStruct = 0,
    kUdtClass = 1,
    kUdtUnion = 2,
};

// CodeView property bit of a forward reference.
constexpr uint16_t kPropertyForwardRef = 0x80;

// Method properties (CodeView).
enum MethodProperty : uint32_t {
    kMethodVanilla = 0,
    kMethodVirtual = 1,
    kMethodStatic = 2,
    kMethodFriend = 3,
    kMethodIntroVirtual = 4,
    kMethodPureVirtual = 5,
    kMethodPureIntroVirtual = 6,
};

// A virtual-table pointer of an object: its byte offset and the address of
// the table it points to.
struct Vfptr {
    uint32_t offset;
    uint32_t table;
};

class vSymTypeUDT : public vSymTypeHashTable {
public:
    vSymTypeUDT(vMsSymType* owner, std::string name, uint32_t udtKind, uint16_t property, uint32_t size)
        : vSymTypeHashTable(owner, kTagUDT, std::move(name)), udtKind(udtKind), property(property), size(size) {}

    const char* GetTagName() const override { return "SymTagUDT"; }
    std::string GetDeclaration(const std::string& varName, int column) const override;
    uint32_t GetSize() const override { return size; }
    vSymType* StripDeclarators(TypeDeclaratorList&) override { return this; }
    bool IsEqual(const vSymType* other) const override;
    bool IsUDT() const override { return true; }
    bool IsUnion() const override { return udtKind == kUdtUnion; }
    void PrintDeclaration(host::qfile* file, int indent, const std::string& varName) const override;
    std::string GetDecoration() const override;

    // The vtable shape when one is recorded (the field may hold another type
    // read from damaged debug information).
    vSymTypeVTableShape* VTableShape() const;

    // --- building ---
    vSymTypeBaseClass* AddBaseClass(vSymTypeUDT* base, uint16_t attribute, uint32_t byteOffset);
    void AddDerived(vSymTypeUDT* derived);
    // Adds a data member, rebuilding the anonymous unions and structures that
    // debug information flattens. Answers the new member, or null when
    // nothing was added.
    vSymTypeData* AddMember(const std::string& name, vSymType* type, uint32_t bitOffset, uint32_t bitLength,
                            uint32_t access, bool isStatic, bool fixed, bool sizeKnown);
    vSymTypeMethod* AddMethod(const std::string& name, vSymType* functionType, uint32_t property, uint32_t access,
                              int32_t vtableOffset, bool fixed);
    vSymTypeFriend* AddFriend(vSymType* friendType, const std::string& name, bool fixed);  // friend function
    vSymTypeFriend* AddFriend(vSymType* friendType, bool fixed);                           // friend class
    vSymTypeNested* AddNested(const std::string& name, vSymType* nestedType, uint32_t access, bool fixed);
    vSymTypeVTable* AddVTable(vSymType* shapeOrPointer, bool fixed);
    void AddVfptr(uint32_t offset, uint32_t tableAddress);

    // --- look-ups ---
    // The member starting exactly at `bitOffset` (its index in `index`);
    // otherwise null, with the member whose extent covers the offset in
    // `covering`.
    vSymTypeData* FindMemberByOffset(uint32_t bitOffset, vSymTypeData** covering = nullptr, int* index = nullptr) const;
    // The innermost named UDT at object + `byteOffset`; updates the offset to
    // the offset inside it.
    vSymTypeUDT* FindInnermostUDT(uint32_t& byteOffset);
    // Table addresses of the vfptr at `offset` / of the i-th vfptr; -1 when none.
    uint32_t GetVTableAt(uint32_t offset) const;
    uint32_t GetVTableByIndex(int index) const;
    vSymTypeMethod* FindVirtualMethod(uint32_t offset, int32_t vtableOffset);
    vSymTypeBaseClass* FindBaseAtOffset(uint32_t byteOffset) const;
    vSymTypeUDT* GetPrimaryBase();
    int CountBases() const;
    vSymTypeUDT* GetBase(int index) const;
    bool IsDerivedFrom(const std::string& baseName) const;
    uint32_t GetBaseClassOffset(const std::string& baseName) const;
    bool HasMemberNamed(const std::string& memberName) const;
    bool HasDestructor() const;
    bool IsVirtualMethod(const std::string& methodName) const;
    bool IsStaticMethod(const std::string& methodName) const;
    int CountOrdinaryMethods() const;
    vSymTypeUDT* FindDerivedLargerThan(uint32_t byteSize) const;

    // --- member list maintenance (used while rebuilding unions) ---
    // Inserts by bit offset (after equal offsets), or appends in a union.
    void InsertMember(vSymTypeData* member);
    // Creates a member of kind Member and places it with InsertMember.
    vSymTypeData* NewMember(const std::string& name, vSymType* type, uint32_t bitOffset, uint32_t bitLength,
                            uint32_t access, bool fixed, bool sizeKnown);

    uint32_t udtKind;
    uint16_t property;
    uint32_t size;  // bytes
    vSymType* vtableShape = nullptr;
    Array<Vfptr> vfptrs;
    Array<vSymType*> otherChildren;  // methods, static members, friends, nested types, vtables
    Array<vSymTypeData*> members;    // Member and BaseMember data, by offset (a union: arrival order)
    Array<vSymTypeUDT*> derived;     // every class deriving from this one, directly or not

private:
    bool IsDerivedFrom(const std::string& baseName, Array<const vSymTypeUDT*>& visited) const;
    uint32_t GetBaseClassOffset(const std::string& baseName, Array<const vSymTypeUDT*>& visited) const;
    void AddDerivedOnce(vSymTypeUDT* derived, Array<vSymTypeUDT*>& visited);
    vSymTypeData* AddMemberIntoCoveringUnion(vSymTypeData* covering, const std::string& name, vSymType* type,
                                             uint32_t bitOffset, uint32_t bitLength, uint32_t access, bool fixed,
                                             bool sizeKnown);
    vSymTypeUDT* OverlayMemberWithUnion(vSymTypeData* existing, int index, uint32_t bitOffset, uint32_t access,
                                        bool fixed, bool sizeKnown);
};

class vSymTypeBaseClass : public vSymType {
public:
    vSymTypeBaseClass(vMsSymType* owner, vSymTypeUDT* base, uint16_t attribute)
        : vSymType(owner, kTagBaseClass), base(base), attribute(attribute) {}

    const char* GetTagName() const override { return "SymTagBaseClass"; }
    vSymType* GetType() const override { return base; }
    uint32_t GetAccess() const override { return attribute & 3u; }

    vSymTypeData* entry = nullptr;  // the BaseMember data in the derived class's member list
    vSymTypeUDT* base;
    uint16_t attribute;  // CodeView field attribute
    // Only for a virtual base:
    vSymType* vbptrType = nullptr;
    int32_t vbptrOffset = 0;
    uint32_t indirect = 0;
};

class vSymTypeMethod : public vSymTypeHashTable {
public:
    vSymTypeMethod(vMsSymType* owner, std::string name, vSymTypeUDT* parent, vSymType* functionType,
                   uint32_t property, uint32_t access, int32_t vtableOffset)
        : vSymTypeHashTable(owner, kTagMethod, std::move(name)),
          parent(parent),
          functionType(functionType),
          property(property),
          access(access),
          vtableOffset(vtableOffset) {}

    const char* GetTagName() const override { return "SymTagMethod"; }
    vSymType* GetType() const override { return functionType; }
    uint32_t GetAccess() const override { return access; }

    bool IsVirtual() const;
    bool IsPureVirtual() const { return property == kMethodPureVirtual || property == kMethodPureIntroVirtual; }
    // Compiler-generated helpers, the copy constructor and the copy
    // assignment of the class named `className`.
    bool IsSpecialMethod(const std::string& className) const;

    vSymTypeUDT* parent;
    vSymType* functionType;
    uint32_t property;
    uint32_t access;
    int32_t vtableOffset;  // -4 when the method list gives none
};

class vSymTypeFriend : public vSymTypeHashTable {
public:
    vSymTypeFriend(vMsSymType* owner, std::string name, vSymTypeUDT* parent, vSymType* friendType, uint32_t isFunction)
        : vSymTypeHashTable(owner, kTagFriend, std::move(name)),
          parent(parent),
          friendType(friendType),
          isFunction(isFunction) {}

    const char* GetTagName() const override { return "SymTagFriend"; }

    vSymTypeUDT* parent;
    vSymType* friendType;
    uint32_t isFunction;  // 1 friend function, 0 friend class
};

class vSymTypeNested : public vSymTypeHashTable {
public:
    vSymTypeNested(vMsSymType* owner, std::string name, vSymTypeUDT* parent, vSymType* nestedType, uint32_t access)
        : vSymTypeHashTable(owner, kTagNested, std::move(name)), parent(parent), nestedType(nestedType), access(access) {}

    const char* GetTagName() const override { return "SymTagNested"; }
    vSymType* GetType() const override { return nestedType; }
    uint32_t GetAccess() const override { return access; }

    vSymTypeUDT* parent;
    vSymType* nestedType;
    uint32_t access;
};

class vSymTypeVTableShape : public vSymType {
public:
    vSymTypeVTableShape(vMsSymType* owner, uint32_t slotCount) : vSymType(owner, kTagVTableShape), slotCount(slotCount) {}

    const char* GetTagName() const override { return "SymTagVTableShape"; }
    uint32_t GetSize() const override { return slotCount; }

    uint32_t slotCount;
};

class vSymTypeVTable : public vSymType {
public:
    vSymTypeVTable(vMsSymType* owner, vSymTypeUDT* parent, vSymType* shapeOrPointer)
        : vSymType(owner, kTagVTable), parent(parent), shapeOrPointer(shapeOrPointer) {}

    const char* GetTagName() const override { return "SymTagVTable"; }

    vSymTypeUDT* parent;
    vSymType* shapeOrPointer;
};
