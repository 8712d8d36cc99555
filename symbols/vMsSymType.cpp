/*
 * Implements the registry's factories, look-ups and ownership bookkeeping. Each Create method
 * builds an object and sets its size-known and fixed flags; most of them also adopt it into the
 * type list and enter it in the type-name or symbol-name table. Entering or leaving the symbol
 * table marks the address index stale. Compilands are held by the caller, and publics and
 * unparented constants by their own lists. DeleteObject unlinks an object from all of these before
 * deleting it.
 */
#include "symbols/vMsSymType.h"

#include "symbols/Declarations.h"

vMsSymType* gSymTypes = nullptr;
uint32_t vMsSymType::anonymousCounter = 0;

vMsSymType::~vMsSymType() {
    // Slots nulled by DeleteObject are deleted as null, which does nothing.
    for (vSymType* object : types_) delete object;
    for (vSymTypeData* constant : constants_) delete constant;
    for (vSymTypePublic* publicSymbol : publics_) delete publicSymbol;
    // The global pointer is cleared only when it names this registry, so destroying another
    // registry leaves it set.
    if (gSymTypes == this) gSymTypes = nullptr;
}

void vMsSymType::Adopt(vSymType* object) {
    if (object) types_.Add(object);
}

void vMsSymType::EnterSymbol(vSymTypeHashTable* object) {
    // An object with an empty name, or one already in a table, is skipped, and the address index
    // then stays as it was.
    if (object->name.empty() || object->table != NameTableId::None) return;
    symbolNames_.Insert(object);
    addressIndexStale_ = true;
}

void vMsSymType::LeaveSymbolTable(vSymTypeHashTable* object) {
    // Remove answers false for an object held by the type table or by none, so only a real removal
    // marks the index stale.
    if (symbolNames_.Remove(object)) addressIndexStale_ = true;
}

vSymTypePointer* vMsSymType::CreatePointer(vSymType* pointee, bool fixed, uint32_t attribute) {
    // Mode bits 5-7 choose the reference flag: attribute 0x20 gives (0x20>>5)&7 = 1, a reference,
    // while 0x40 gives 2, a plain pointer.
    auto* pointer = new vSymTypePointer(this, pointee, ((attribute >> 5) & 7) == 1 ? 1 : 0);
    pointer->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    if (attribute & (1u << 10)) pointer->modifiers |= kModConst;
    if (attribute & (1u << 9)) pointer->modifiers |= kModVolatile;
    if (attribute & (1u << 11)) pointer->modifiers |= kModUnaligned;
    Adopt(pointer);
    return pointer;
}

vSymTypeArray* vMsSymType::CreateArray(int32_t count, vSymType* element, vSymType* indexType, uint32_t sizeInBytes,
                                       bool fixed, bool sizeKnown) {
    auto* array = new vSymTypeArray(this, count, element, indexType, sizeInBytes);
    array->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    Adopt(array);
    return array;
}

vSymTypeFunctionSignature* vMsSymType::CreateFunctionType(uint32_t callingConvention, int32_t declaredCount,
                                                          bool fixed, bool sizeKnown) {
    auto* function = new vSymTypeFunctionSignature(this, callingConvention, declaredCount);
    function->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    Adopt(function);
    return function;
}

vSymTypeVTableShape* vMsSymType::CreateVTableShape(uint32_t slotCount, bool sizeKnown) {
    auto* shape = new vSymTypeVTableShape(this, slotCount);
    shape->flags = kSymFixed | (sizeKnown ? kSymSizeKnown : 0);
    Adopt(shape);
    return shape;
}

vSymTypeBasic* vMsSymType::CreateBasic(uint32_t basicKind, const std::string& name, uint32_t size) {
    // Sharing needs the same kind and size as well as the name: a second "char" of size 2 becomes
    // a new entry after the first, so FindType still answers the first.
    if (vSymTypeHashTable* found = typeNames_.Find(name, [&](vSymTypeHashTable* o) {
            if (o->tag != kTagBaseType) return false;
            auto* basic = static_cast<vSymTypeBasic*>(o);
            return basic->basicKind == basicKind && basic->size == size;
        }))
        return static_cast<vSymTypeBasic*>(found);
    auto* basic = new vSymTypeBasic(this, name, basicKind, size);
    basic->flags = kSymSizeKnown | kSymFixed;
    Adopt(basic);
    typeNames_.Insert(basic);
    return basic;
}

vSymTypeTypedef* vMsSymType::CreateTypedef(vSymType* underlying, const std::string& name, bool fixed) {
    auto* typedefType = new vSymTypeTypedef(this, name, underlying);
    typedefType->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    Adopt(typedefType);
    typeNames_.Insert(typedefType);
    return typedefType;
}

void vMsSymType::CreateStandardTypes() {
    struct Standard {
        uint32_t basicKind;
        const char* name;
        uint32_t size;
    };
    static constexpr Standard kStandard[] = {
        {kBasicVoid, "void", 0},          {kBasicChar, "char", 1},         {kBasicChar, "signed char", 1},
        {kBasicChar, "unsigned char", 1}, {kBasicShort, "short", 2},       {kBasicUShort, "unsigned short", 2},
        {kBasicInt, "int", 4},            {kBasicUInt, "unsigned int", 4}, {kBasicFloat, "float", 4},
        {kBasicDouble, "double", 8},      {kBasicDouble, "long double", 8},
    };
    // On a repeat call CreateBasic answers the registered entries, and "word" is created only when
    // no typedef of that name exists, so a second call adds no objects.
    for (const Standard& type : kStandard) CreateBasic(type.basicKind, type.name, type.size);
    if (!FindType(kTagTypedef, "word")) CreateTypedef(FindType(kTagBaseType, "unsigned short"), "word", true);
}

vSymTypeSpecial* vMsSymType::CreateSpecial(const std::string& name, uint32_t specialKind) {
    auto* special = new vSymTypeSpecial(this, name, specialKind);
    special->flags = kSymSizeKnown | kSymFixed;
    Adopt(special);
    typeNames_.Insert(special);
    return special;
}

// A forward reference (property exactly 0x80) answers the registered enum; a
// full definition completes a registered forward reference; a second full
// definition makes a second enum of the same name.
vSymTypeEnum* vMsSymType::CreateEnum(const std::string& name, vSymType* underlying, uint16_t property, bool fixed,
                                     bool sizeKnown) {
    if (!name.empty()) {
        // FindType answers the earliest enum of that name, so after two full definitions look-ups
        // reach only the first.
        if (auto* found = static_cast<vSymTypeEnum*>(FindType(kTagEnum, name))) {
            if (property == kPropertyForwardRef) return found;
            // This is a bit test, unlike the exact comparison above: a registered enum with the
            // forward-reference bit among other bits is completed too, and it takes the new
            // property whole.
            if (found->property & kPropertyForwardRef) {
                found->property = property;
                return found;
            }
        }
    }
    auto* enumType = new vSymTypeEnum(this, name, underlying, property);
    enumType->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    Adopt(enumType);
    typeNames_.Insert(enumType);
    return enumType;
}

vSymTypeUDT* vMsSymType::CreateUDT(const std::string& name, uint32_t size, uint32_t udtKind, uint16_t property,
                                   bool sizeKnown, bool* duplicate) {
    if (duplicate) *duplicate = false;
    std::string normalised = NormaliseTypeName(name);
    // Anonymous types: older compilers name them "__unnamed", newer ones
    // "<unnamed-tag>"; every record of one is a type of its own.
    if (normalised == "__unnamed" || normalised == "<unnamed-tag>") {
        // Each anonymous record gets a fresh name from the shared counter: with the counter at 5
        // the name is "_5" and the counter becomes 6.
        normalised.assign(1, '_');
        normalised += std::to_string(anonymousCounter++);
    } else if (!normalised.empty() && normalised.find("::__unnamed") == std::string::npos &&
               !normalised.ends_with("::<unnamed-tag>")) {
        // Reached only for a non-empty name without a nested anonymous part; a nested anonymous
        // name always creates a new UDT, even when it repeats.
        if (auto* found = static_cast<vSymTypeUDT*>(FindType(kTagUDT, normalised))) {
            // A forward reference, or a record with the same property, is the type already read,
            // so `duplicate` is set and the found UDT is answered unchanged.
            if (property == kPropertyForwardRef || property == found->property) {
                if (duplicate) *duplicate = true;
                return found;
            }
            // A full definition of a forward-referenced UDT completes it in place. A differing
            // full definition of a complete UDT answers the found one unchanged, without setting
            // `duplicate`.
            if (found->property & kPropertyForwardRef) {
                found->property = property;
                found->size = size;
                found->SetFlag(kSymSizeKnown, sizeKnown);
            }
            return found;
        }
    }
    // An empty name also lands here, and Insert leaves that UDT out of the type-name table, as it
    // does RepairUnion's anonymous structures.
    auto* udt = new vSymTypeUDT(this, normalised, udtKind, property, size);
    udt->flags = kSymFixed | (sizeKnown ? kSymSizeKnown : 0);
    Adopt(udt);
    typeNames_.Insert(udt);
    return udt;
}

vSymTypeCompiland* vMsSymType::CreateCompiland(uint32_t moduleIndex) {
    auto* compiland = new vSymTypeCompiland(this, moduleIndex);
    compiland->flags = kSymSizeKnown | kSymFixed;
    return compiland;
}

vSymTypeFunction* vMsSymType::CreateFunction(vSymTypeCompiland* compiland, const std::string& name, uint32_t address,
                                             uint32_t length, vSymType* type, bool fixed, bool sizeKnown) {
    auto* function = new vSymTypeFunction(this, name, compiland, address, length, type);
    function->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    Adopt(function);
    EnterSymbol(function);
    if (compiland) compiland->AddChild(function);
    return function;
}

vSymTypeData* vMsSymType::CreateGlobalData(vSymTypeCompiland* compiland, const std::string& name, int isStatic,
                                           uint32_t address, vSymType* type, bool fixed) {
    // Only a positive `isStatic` makes file-static data: 1 gives FileStatic, while 0 or -1 give
    // Global.
    auto* data = new vSymTypeData(this, name, isStatic > 0 ? kDataFileStatic : kDataGlobal, compiland, type);
    data->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    // The address goes in the third location word, the same slot CreateLabel fills.
    data->location[2] = address;
    Adopt(data);
    // Unparented data enters no name table here; it is entered when it is passed to
    // MoveToCompiland.
    if (compiland) {
        EnterSymbol(data);
        compiland->AddChild(data);
    } else {
        globals_.Add(data);
    }
    return data;
}

vSymTypeData* vMsSymType::CreateConstant(vSymTypeCompiland* parent, const std::string& name, vSymType* type,
                                         const uint32_t (&value)[4], bool fixed, bool sizeKnown) {
    auto* constant = new vSymTypeData(this, name, kDataConstant, parent, type);
    constant->flags = (sizeKnown ? kSymSizeKnown : 0) | (fixed ? kSymFixed : 0);
    for (int i = 0; i < 4; ++i) constant->location[i] = value[i];
    // A constant is entered in the symbol table either way. With a parent it is owned by the type
    // list, and without one by the constants list, which the destructor deletes separately.
    EnterSymbol(constant);
    if (parent) {
        Adopt(constant);
        parent->AddChild(constant);
    } else {
        constants_.Add(constant);
    }
    return constant;
}

vSymTypeThunk* vMsSymType::CreateThunk(vSymTypeCompiland* compiland, const std::string& name, uint32_t ordinal,
                                       uint32_t address, uint32_t length, bool sizeKnown) {
    auto* thunk = new vSymTypeThunk(this, name, compiland, address, length, ordinal);
    thunk->flags = kSymFixed | (sizeKnown ? kSymSizeKnown : 0);
    Adopt(thunk);
    EnterSymbol(thunk);
    if (compiland) compiland->AddChild(thunk);
    return thunk;
}

vSymTypeHierarchyPoint* vMsSymType::CreateLabel(vSymTypeCompiland* compiland, const std::string& name,
                                                uint32_t address) {
    const LocationWords location = {1, 0, address};
    auto* label = new vSymTypeHierarchyPoint(this, kTagLabel, name, compiland, location);
    label->flags = kSymSizeKnown | kSymFixed;
    Adopt(label);
    EnterSymbol(label);
    if (compiland) compiland->AddChild(label);
    return label;
}

vSymTypePublic* vMsSymType::CreatePublic(uint32_t attribute, const std::string& name, uint32_t address,
                                         uint32_t length) {
    // A public is entered in no name table here and is not adopted; only the publics list deletes
    // it, until TakePublics hands it to the caller.
    auto* publicSymbol = new vSymTypePublic(this, name, attribute, address, length);
    publics_.Add(publicSymbol);
    return publicSymbol;
}

void vMsSymType::MoveToCompiland(vSymTypeCompiland* compiland, vSymTypeHashTable* symbol) {
    if (!symbol) return;
    EnterSymbol(symbol);
    addressIndexStale_ = true;  // a label's address follows its parent
    switch (symbol->tag) {
        case kTagFunction: static_cast<vSymTypeFunction*>(symbol)->parent = compiland; break;
        case kTagData: static_cast<vSymTypeData*>(symbol)->parent = compiland; break;
        case kTagThunk: static_cast<vSymTypeThunk*>(symbol)->parent = compiland; break;
        case kTagLabel: static_cast<vSymTypeHierarchyPoint*>(symbol)->parent = compiland; break;
        default: break;
    }
    if (compiland) compiland->AddChild(symbol);
}

vSymTypeHashTable* vMsSymType::FindType(uint32_t tag, const std::string& name) const {
    // Chains keep insertion order, so among equal names with an accepted tag the earliest entered
    // is answered.
    return typeNames_.Find(name, [tag](vSymTypeHashTable* o) { return tag == 0 || o->tag == tag; });
}

vSymTypeSpecial* vMsSymType::FindSpecial(const std::string& name, uint32_t specialKind) const {
    return static_cast<vSymTypeSpecial*>(typeNames_.Find(name, [specialKind](vSymTypeHashTable* o) {
        return o->tag == kTagSpecialType && static_cast<vSymTypeSpecial*>(o)->specialKind == specialKind;
    }));
}

vSymTypeHashTable* vMsSymType::FindSymbol(const std::string& name) const {
    return symbolNames_.Find(name, [](vSymTypeHashTable*) { return true; });
}

int vMsSymType::AddModuleName(const std::string& name, const std::string& prefix) {
    std::string full = name;
    // Prefix "src" with "a.c" gives "src/a.c", and so does prefix "src/". "/lib/b.c" stays as it
    // is, and an empty prefix leaves any name unchanged.
    if (!prefix.empty() && (name.empty() || name[0] != '/')) {
        full = prefix;
        if (full.back() != '/') full += '/';
        full += name;
    }
    auto found = moduleNameIndex_.find(full);
    if (found != moduleNameIndex_.end()) return found->second;
    int index = static_cast<int>(moduleNames_.size());
    moduleNames_.push_back(full);
    moduleNameIndex_.emplace(full, index);
    return index;
}

std::string vMsSymType::GetModuleName(int index) const {
    return index >= 0 && index < ModuleNameCount() ? moduleNames_[static_cast<size_t>(index)] : std::string();
}

void vMsSymType::ResolvePendingArrays() {
    for (vSymTypeArray* array : pendingArrays_) {
        uint32_t elementSize = SizeOf(array->element);
        // With totalSize 24 and element size 8 the count becomes 3. An element size that is still
        // 0 leaves the count as read, yet the array still leaves the queue.
        if (elementSize) array->count = static_cast<int32_t>(array->totalSize / elementSize);
    }
    pendingArrays_.Clear();
}

Array<vSymTypeData*> vMsSymType::TakeGlobals() {
    // The objects stay in the type list, which still deletes them with the registry.
    Array<vSymTypeData*> taken = globals_;
    globals_.Free();
    return taken;
}

Array<vSymTypePublic*> vMsSymType::TakePublics() {
    // Publics are in no other owning list, so once taken the destructor no longer deletes them.
    Array<vSymTypePublic*> taken = publics_;
    publics_.Free();
    return taken;
}

void vMsSymType::RepairCollectedUnions() {
    // RepairUnion skips a union without owner. The set is cleared along with the list, so
    // CollectUnion can enter a union again.
    for (vSymTypeUDT* unionType : unions_) RepairUnion(unionType);
    unions_.Clear();
    collectedUnions_.clear();
}

void vMsSymType::SortChildren(vSymTypeCompiland* compiland) const {
    // The lambda calls the virtual SectionKey, so a derived reader's section order is used.
    if (compiland) compiland->SortChildren([this](uint32_t address) { return SectionKey(address); });
}

int vMsSymType::SectionKey(uint32_t) const { return 0; }

bool vMsSymType::IsImportSlot(uint32_t) const { return false; }

vSymTypeCompiland* vMsSymType::CompilandForAddress(uint32_t) { return nullptr; }

void vMsSymType::DeleteObject(vSymType* object) {
    if (!object) return;
    object->Detach();
    // Each Remove answers false for a table that does not hold the object, so calling both unlinks
    // it only from the table that holds it.
    if (auto* named = dynamic_cast<vSymTypeHashTable*>(object)) {
        LeaveSymbolTable(named);
        typeNames_.Remove(named);
    }
    if (object->tag == kTagData) globals_.Remove(static_cast<vSymTypeData*>(object));
    if (object->tag == kTagUDT && collectedUnions_.erase(static_cast<vSymTypeUDT*>(object)))
        unions_.Remove(static_cast<vSymTypeUDT*>(object));
    if (object->tag == kTagArrayType) pendingArrays_.Remove(static_cast<vSymTypeArray*>(object));
    std::erase(addressIndex_, object);

    bool owned = false;
    // The search from the end stops at the first match. Objects not in the type list are then
    // looked for in the constants list, then in the publics list.
    for (int i = types_.Count() - 1; i >= 0 && !owned; --i) {
        if (types_[i] == object) {
            types_[i] = nullptr;  // keeps the order of the others without shifting
            owned = true;
        }
    }
    if (!owned && object->tag == kTagData) owned = constants_.Remove(static_cast<vSymTypeData*>(object));
    if (!owned && object->tag == kTagPublicSymbol) publics_.Remove(static_cast<vSymTypePublic*>(object));
    delete object;
}

void vMsSymType::Rename(vSymTypeHashTable* object, const std::string& name) {
    // The table is read before removal because Remove resets it to None. An object in no table
    // ends up in the symbol table, but a new empty name leaves it in none, since Insert and
    // EnterSymbol refuse empty names.
    NameTableId table = object->table;
    if (table == NameTableId::Types) typeNames_.Remove(object);
    else LeaveSymbolTable(object);
    object->name = name;
    if (table == NameTableId::Types) typeNames_.Insert(object);
    else EnterSymbol(object);
}
