// The symbol-type objects: every name and type known about the analysed
// program. `vSymType` is the common header of the family; objects with a name
// derive from `vSymTypeHashTable`, which links them into one of the
// registry's name hash tables. The registry `vMsSymType` creates and owns
// every object; lists inside objects hold non-owning pointers.
#pragma once

#include <cstdint>
#include <string>

#include "host/files.h"
#include "support/Array.h"

class vMsSymType;
class vSymTypeUDT;

// Symbol tags, numbered as in the debug interface the model follows.
enum SymTag : uint32_t {
    kTagNull = 0,
    kTagCompiland = 2,
    kTagFunction = 5,
    kTagBlock = 6,
    kTagData = 7,
    kTagLabel = 9,
    kTagPublicSymbol = 10,
    kTagUDT = 11,
    kTagEnum = 12,
    kTagFunctionType = 13,
    kTagPointerType = 14,
    kTagArrayType = 15,
    kTagBaseType = 16,
    kTagTypedef = 17,
    kTagBaseClass = 18,
    kTagFriend = 19,
    kTagFunctionArgType = 20,
    kTagFuncDebugStart = 21,
    kTagFuncDebugEnd = 22,
    kTagVTableShape = 24,
    kTagVTable = 25,
    kTagThunk = 27,
    kTagMethod = 31,
    kTagNested = 32,
    kTagSpecialType = 33,
};

// Bits of `vSymType::flags`.
constexpr uint32_t kSymSizeKnown = 1;  // GetSize can be relied on
constexpr uint32_t kSymFixed = 2;      // authoritative description: consumers must not retype it

// Bits of `vSymType::modifiers`.
constexpr uint16_t kModConst = 1;
constexpr uint16_t kModVolatile = 2;
constexpr uint16_t kModUnaligned = 4;

// Access codes of members, methods and bases.
enum SymAccess : uint32_t {
    kAccessPrivate = 1,
    kAccessProtected = 2,
    kAccessPublic = 3,
};

// One level removed by StripDeclarators: the pointer or array object and its
// declarator kind (2 pointer, 3 reference, 4 array).
struct TypeDeclarator {
    class vSymType* type;
    int kind;
    bool operator==(const TypeDeclarator&) const = default;
};
using TypeDeclaratorList = Array<TypeDeclarator>;

class vSymType {
public:
    explicit vSymType(vMsSymType* owner, uint32_t tag = kTagNull) : tag(tag), owner_(owner) {}
    vSymType(const vSymType&) = delete;
    vSymType& operator=(const vSymType&) = delete;
    virtual ~vSymType() = default;

    virtual const char* GetTagName() const;
    virtual std::string GetShortName() const { return {}; }
    virtual std::string GetName() const { return {}; }
    // Text declaring `varName` with this type, aligned to `column` tab stops.
    virtual std::string GetDeclaration(const std::string& varName, int column) const;
    virtual int GetShortNameLength() const { return 0; }
    virtual void SetName(const std::string& name);
    virtual uint32_t GetAddress() const { return 0; }
    virtual uint32_t GetSize() const { return 0; }
    virtual vSymType* GetType() const { return nullptr; }
    virtual void SetType(vSymType* type);
    // Appends the pointer and array levels above the base type to `list` and
    // answers that base type.
    virtual vSymType* StripDeclarators(TypeDeclaratorList& list);
    virtual bool IsEqual(const vSymType* other) const;
    virtual int GetChildCount() const { return 0; }
    virtual vSymType* GetChild(int index) const;
    virtual uint32_t GetAccess() const { return kAccessPublic; }
    virtual bool IsBasic() const { return false; }
    virtual bool IsBasicKind(uint32_t kind) const;
    virtual bool IsPointer() const { return false; }
    virtual bool IsVoidPointer() const { return false; }
    virtual bool IsPointerTo(uint32_t tag) const;
    virtual bool IsReference() const { return false; }
    virtual bool IsReferenceTo(uint32_t tag) const;
    virtual bool IsArray() const { return false; }
    virtual bool IsEnum() const { return false; }
    virtual bool IsUDT() const { return false; }
    virtual bool IsUnion() const { return false; }
    virtual bool IsSpecial() const { return false; }
    // Removes the symbol from its parent compiland's children.
    virtual void Detach() {}
    virtual void Dump(host::qfile* file) const;
    // Writes the full definition (enums and UDTs).
    virtual void PrintDeclaration(host::qfile* file, int indent, const std::string& varName) const;
    // The decorated-name code of the type.
    virtual std::string GetDecoration() const { return {}; }

    vMsSymType* Owner() const { return owner_; }
    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    uint32_t tag;
    uint16_t modifiers = 0;
    uint32_t flags = 0;

private:
    vMsSymType* owner_;
};

// Which name table of the registry holds a named object.
enum class NameTableId : uint8_t { None, Types, Symbols };

// Base of every object with a name; the link chains it into a bucket of one
// of the registry's name hash tables.
class vSymTypeHashTable : public vSymType {
public:
    vSymTypeHashTable(vMsSymType* owner, uint32_t tag, std::string name)
        : vSymType(owner, tag), name(std::move(name)) {}

    std::string GetShortName() const override;
    std::string GetName() const override { return name; }
    int GetShortNameLength() const override { return static_cast<int>(GetShortName().size()); }
    // Accepts only a non-empty decorated name (starting with '?'); the object
    // leaves its name table and is entered again under the new name.
    void SetName(const std::string& newName) override;

    std::string name;
    vSymTypeHashTable* hashLink = nullptr;
    NameTableId table = NameTableId::None;
};

// The name without qualification: the whole name when it holds a '<',
// otherwise the text after the last ':'.
std::string ShortNameOf(const std::string& name);

// `a` and `b` are the same object or equal types.
bool SameType(const vSymType* a, const vSymType* b);

// The UDT a type names, looking through typedefs; null for anything else.
vSymTypeUDT* AsUDT(vSymType* type);

// The size of a possibly missing type (0 without type).
inline uint32_t SizeOf(const vSymType* type) { return type ? type->GetSize() : 0; }
inline std::string NameOf(const vSymType* type) { return type ? type->GetName() : std::string(); }
inline std::string ShortNameOfType(const vSymType* type) { return type ? type->GetShortName() : std::string(); }

// Limits the depth of the recursive walks over the graph, so that a cycle
// built from hostile debug information ends instead of overflowing the stack.
class SymDepthGuard {
public:
    SymDepthGuard() { ++depth_; }
    ~SymDepthGuard() { --depth_; }
    SymDepthGuard(const SymDepthGuard&) = delete;
    SymDepthGuard& operator=(const SymDepthGuard&) = delete;
    bool Exceeded() const { return depth_ > kMaxDepth; }

private:
    static constexpr int kMaxDepth = 200;
    static inline int depth_ = 0;
};
