// The symbol registry: creates and owns every symbol-type object, keeps the
// type-name and symbol-name hash tables, the address index and the lists the
// debug-information loader drains when it completes a load.
//
// The debug-information reader derives from it and supplies what only the
// loaded image knows (its sections) by overriding the two virtual queries.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "symbols/SymNameTable.h"
#include "symbols/vSymType.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeEnum.h"
#include "symbols/vSymTypeFunction.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"

class vMsSymType {
public:
    vMsSymType() = default;
    vMsSymType(const vMsSymType&) = delete;
    vMsSymType& operator=(const vMsSymType&) = delete;
    // Deletes every object of the type, constants and publics lists.
    virtual ~vMsSymType();

    // --- creation ---
    // `attribute` is a CodeView pointer attribute word: bit 10 const, bit 9
    // volatile, bit 11 unaligned, mode bits 5-7 == 1 a reference.
    static constexpr uint32_t kReferenceAttribute = 1u << 5;  // mode 1: a reference
    vSymTypePointer* CreatePointer(vSymType* pointee, bool fixed, uint32_t attribute = 0);
    vSymTypeArray* CreateArray(int32_t count, vSymType* element, vSymType* indexType, uint32_t sizeInBytes, bool fixed,
                               bool sizeKnown);
    vSymTypeFunctionSignature* CreateFunctionType(uint32_t callingConvention, int32_t declaredCount, bool fixed,
                                                  bool sizeKnown);
    vSymTypeVTableShape* CreateVTableShape(uint32_t slotCount, bool sizeKnown);
    // Answers the registered basic type of the same name, kind and size when there is one.
    vSymTypeBasic* CreateBasic(uint32_t basicKind, const std::string& name, uint32_t size);
    vSymTypeTypedef* CreateTypedef(vSymType* underlying, const std::string& name, bool fixed);
    // Registers the named types every load provides besides the debug
    // information's primitives: the default types of the widths ("char",
    // "word" = unsigned short, "int", "float", "double") and the basic types
    // the compiler's type texts name ("signed char", "long double", which is
    // 8 bytes in this compiler). Registered ones are shared, so calling it
    // again changes nothing.
    void CreateStandardTypes();
    vSymTypeSpecial* CreateSpecial(const std::string& name, uint32_t specialKind);
    vSymTypeEnum* CreateEnum(const std::string& name, vSymType* underlying, uint16_t property, bool fixed,
                             bool sizeKnown);
    // Answers the registered UDT of the (normalised) name when there is one;
    // `duplicate` tells the caller not to read its fields again.
    vSymTypeUDT* CreateUDT(const std::string& name, uint32_t size, uint32_t udtKind, uint16_t property, bool sizeKnown,
                           bool* duplicate = nullptr);
    // Not kept in any registry list: the caller owns the compiland.
    vSymTypeCompiland* CreateCompiland(uint32_t moduleIndex);
    vSymTypeFunction* CreateFunction(vSymTypeCompiland* compiland, const std::string& name, uint32_t address,
                                     uint32_t length, vSymType* type, bool fixed, bool sizeKnown);
    // FileStatic when `isStatic` is positive, else Global; without compiland
    // it waits in the global list.
    vSymTypeData* CreateGlobalData(vSymTypeCompiland* compiland, const std::string& name, int isStatic,
                                   uint32_t address, vSymType* type, bool fixed);
    // Without parent the constant goes to (and is owned by) the constants list.
    vSymTypeData* CreateConstant(vSymTypeCompiland* parent, const std::string& name, vSymType* type,
                                 const uint32_t (&value)[4], bool fixed, bool sizeKnown);
    vSymTypeThunk* CreateThunk(vSymTypeCompiland* compiland, const std::string& name, uint32_t ordinal,
                               uint32_t address, uint32_t length, bool sizeKnown);
    vSymTypeHierarchyPoint* CreateLabel(vSymTypeCompiland* compiland, const std::string& name, uint32_t address);
    // Kept (and owned) by the public list only.
    vSymTypePublic* CreatePublic(uint32_t attribute, const std::string& name, uint32_t address, uint32_t length);
    // Enters the symbol in the symbol-name table and makes it a child of the compiland.
    void MoveToCompiland(vSymTypeCompiland* compiland, vSymTypeHashTable* symbol);

    // --- look-up ---
    // First object of the type-name table with that name and tag (0: any tag).
    vSymTypeHashTable* FindType(uint32_t tag, const std::string& name) const;
    vSymTypeHashTable* FindSymbol(const std::string& name) const;
    // Visits every object the registry owns in its type list (types, and
    // the objects parents created and left to it), in creation order.
    template <typename Visit>
    void ForEachType(Visit visit) const {
        for (vSymType* object : types_)
            if (object) visit(object);
    }
    // The special type of that name and special kind ("`string'" has one of
    // each kind: narrow and wide literals), or null.
    vSymTypeSpecial* FindSpecial(const std::string& name, uint32_t specialKind) const;
    // The symbol at or covering `address`, with the symbols around it.
    vSymType* FindSymbolByAddress(uint32_t address, vSymType** previous = nullptr, vSymType** next = nullptr);
    // Deletes the symbols that follow `owner` (a function, or a datum whose
    // type grew) and lie wholly inside its extent; answers whether any was removed.
    bool RemoveCrossSymbols(vSymType* owner);

    // --- module names (compilands and source files) ---
    // prefix + "/" + name unless the prefix is empty or the name starts with
    // "/"; answers the index of the equal name already present or of the new one.
    int AddModuleName(const std::string& name, const std::string& prefix = {});
    std::string GetModuleName(int index) const;
    int ModuleNameCount() const { return static_cast<int>(moduleNames_.size()); }

    // --- arrays whose element size was unknown when read ---
    void QueuePendingArray(vSymTypeArray* array) { pendingArrays_.Add(array); }
    // Sets count = size / element size where the element size is now known; empties the queue.
    void ResolvePendingArrays();

    // --- completion of a load ---
    // The unparented global data (still owned by the registry); the list is emptied.
    Array<vSymTypeData*> TakeGlobals();
    // The publics; the list is emptied and the caller owns them.
    Array<vSymTypePublic*> TakePublics();
    const Array<vSymTypeData*>& Globals() const { return globals_; }
    const Array<vSymTypePublic*>& Publics() const { return publics_; }
    // The unparented constants, in creation order.
    const Array<vSymTypeData*>& Constants() const { return constants_; }
    const Array<vSymTypeUDT*>& CollectedUnions() const { return unions_; }
    // Repairs the layout of every union collected by AddMember; empties the list.
    void RepairCollectedUnions();
    // Sorts a compiland's children by section key and address.
    void SortChildren(vSymTypeCompiland* compiland) const;

    // --- seams for what the loaded image knows ---
    // Section key of an address for the compiland order: -1 in ".data", else
    // the index of its section. Without a loaded image every address has key 0.
    virtual int SectionKey(uint32_t address) const;
    // True for an address inside the host's ".idata" segment (an import slot,
    // 4 bytes long). Without a host image there are none.
    virtual bool IsImportSlot(uint32_t address) const;
    // The compiland that a symbol found at `address` during decompilation
    // joins. Without a loaded image there is none.
    virtual vSymTypeCompiland* CompilandForAddress(uint32_t address);
    // Told the address of every symbol RemoveCrossSymbols deletes, so that
    // caches keyed by address can drop their record.
    std::function<void(uint32_t address)> onSymbolRemoved;

    // --- ownership ---
    // Keeps an object created outside the registry (by a parent's add
    // operation) for deletion with the registry.
    void Adopt(vSymType* object);
    // Removes an object from the name tables and the registry's lists and
    // deletes it (objects it created stay with the registry).
    void DeleteObject(vSymType* object);
    // Changes the name of an object, re-entering it in its name table (the
    // symbol-name table when it was in none).
    void Rename(vSymTypeHashTable* object, const std::string& name);
    // Enters a UDT in the union list (once).
    void CollectUnion(vSymTypeUDT* udt) {
        if (collectedUnions_.insert(udt).second) unions_.Add(udt);
    }

    // The process-wide counter behind the names of anonymous types ("_0", "_1", ...).
    static uint32_t anonymousCounter;

private:
    void EnterSymbol(vSymTypeHashTable* object);
    void LeaveSymbolTable(vSymTypeHashTable* object);
    void BuildAddressIndex();
    static uint32_t SymbolExtent(const vSymType* symbol);

    Array<vSymType*> types_;  // owning; deleted slots are null
    Array<vSymTypeData*> constants_;  // owning
    Array<vSymTypePublic*> publics_;  // owning
    Array<vSymTypeData*> globals_;
    Array<vSymTypeUDT*> unions_;
    std::unordered_set<const vSymTypeUDT*> collectedUnions_;
    Array<vSymTypeArray*> pendingArrays_;
    SymNameTable typeNames_{NameTableId::Types};
    SymNameTable symbolNames_{NameTableId::Symbols};
    std::vector<vSymType*> addressIndex_;
    bool addressIndexStale_ = true;
    std::vector<std::string> moduleNames_;
    std::unordered_map<std::string, int> moduleNameIndex_;
};

// The registry of the loaded database, set by the debug-information reader
// when it is constructed; every other subsystem reaches the registry through it.
extern vMsSymType* gSymTypes;
