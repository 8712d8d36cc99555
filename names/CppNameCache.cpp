// The two process-wide caches of records: by address (records built for an
// address) and by name (records of names without address). Both own their
// records. A record taken out of a cache while the decompiler may still hold
// it (its symbol was deleted, or it was replaced) is kept until the caches
// are cleared.
#include <memory>
#include <vector>

#include "names/BuildCppName.h"
#include "names/CppName.h"
#include "support/SortedTable.h"
#include "symbols/vMsSymType.h"

namespace {

int CompareAddress(CppName* const& a, CppName* const& b) {
    return a->address < b->address ? -1 : a->address > b->address ? 1 : 0;
}

int CompareName(CppName* const& a, CppName* const& b) { return a->name.compare(b->name); }

struct Caches {
    SortedTable<CppName*> byAddress{CompareAddress};
    SortedTable<CppName*> byName{CompareName};
    std::vector<std::unique_ptr<CppName>> retired;
    vMsSymType* connectedRegistry = nullptr;
};

// Lives until the process ends (never destroyed, so that no record is freed
// while objects destroyed at exit may still point at it).
Caches& TheCaches() {
    static Caches* caches = new Caches;
    return *caches;
}

int AddressIndex(uint32_t address) {
    return TheCaches().byAddress.FindBy(address, [](CppName* const& record, uint32_t key) {
        return record->address < key ? -1 : record->address > key ? 1 : 0;
    });
}

int NameIndex(const std::string& name) {
    return TheCaches().byName.FindBy(name, [](CppName* const& record, const std::string& key) {
        return record->name.compare(key);
    });
}

// Moves a record out of the caches into the retired list.
void Retire(SortedTable<CppName*>& cache, int index) {
    CppName* record = cache[index];
    cache.RemoveAt(index);
    TheCaches().retired.emplace_back(record);
}

// The registry drops the record of a symbol it deletes.
void OnSymbolRemoved(uint32_t address) {
    int index = AddressIndex(address);
    if (index < 0) return;
    TheCaches().byAddress[index]->symbol = nullptr;
    Retire(TheCaches().byAddress, index);
}

// Connects the removal callback to the registry of the loaded database.
void ConnectRegistry() {
    Caches& caches = TheCaches();
    if (!gSymTypes || (caches.connectedRegistry == gSymTypes && gSymTypes->onSymbolRemoved)) return;
    gSymTypes->onSymbolRemoved = OnSymbolRemoved;
    caches.connectedRegistry = gSymTypes;
}

}  // namespace

void InitCppNameCaches() {
    Caches& caches = TheCaches();
    caches.byAddress.SetCompare(CompareAddress);
    caches.byName.SetCompare(CompareName);
    ConnectRegistry();
}

void ClearCppNameCaches() {
    Caches& caches = TheCaches();
    for (CppName* record : caches.byAddress) delete record;
    for (CppName* record : caches.byName) delete record;
    caches.byAddress.Clear();
    caches.byName.Clear();
    caches.retired.clear();
    caches.connectedRegistry = nullptr;
    ConnectRegistry();
}

CppName* FindCppName(uint32_t address) {
    int index = AddressIndex(address);
    return index < 0 ? nullptr : TheCaches().byAddress[index];
}

CppName* GetCppName(uint32_t address, int kind, int keepImportName) {
    ConnectRegistry();
    if (CppName* cached = FindCppName(address)) return cached;
    std::unique_ptr<CppName> record = names::BuildCppName(address, kind, keepImportName);
    if (record->newUdtPending) return nullptr;  // built again once the structure has a size
    // Building caches the records of the data it types first; never a second one for this address.
    if (CppName* cached = FindCppName(address)) return cached;
    CppName* inserted = record.release();
    TheCaches().byAddress.Insert(inserted);
    return inserted->typeCreated ? nullptr : inserted;
}

CppName* GetCppNameByName(const std::string& name, int kind, vSymType* type) {
    int index = NameIndex(name);
    if (index >= 0) return TheCaches().byName[index];
    auto record = std::make_unique<CppName>();
    record->address = 0xFFFFFFFFu;
    record->kind = kind;
    record->hostName = name;
    record->declaration = name;
    record->SplitDeclaration();
    // A method type (one with `this`, or __thiscall) makes the qualifier a class.
    auto* method = type && type->tag == kTagFunctionType ? static_cast<vSymTypeFunctionSignature*>(type) : nullptr;
    if (method && (method->thisType || method->callingConvention == kCallThiscall)) record->SplitClassName(true);
    if (type) record->SetTypeWithSymbol(type);
    CppName* inserted = record.release();
    TheCaches().byName.Insert(inserted);
    return inserted;
}

void RemoveCppName(CppName* record) {
    if (!record) return;
    Caches& caches = TheCaches();
    int index = AddressIndex(record->address);
    if (index >= 0 && caches.byAddress[index] == record) {
        Retire(caches.byAddress, index);
        return;
    }
    index = NameIndex(record->name);
    if (index >= 0 && caches.byName[index] == record) Retire(caches.byName, index);
}
