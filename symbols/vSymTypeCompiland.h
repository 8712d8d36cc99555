// Compilands (one per object file) with their functions, data, constants,
// thunks and labels, and the public symbols of the image.
#pragma once

#include <functional>

#include "symbols/vSymType.h"

// The ordering key of an address among a compiland's children: -1 for the
// image section ".data", otherwise the index of the section holding it.
using SectionKeyFn = std::function<int(uint32_t address)>;

class vSymTypeCompiland : public vSymType {
public:
    vSymTypeCompiland(vMsSymType* owner, uint32_t moduleIndex) : vSymType(owner, kTagCompiland), moduleIndex(moduleIndex) {}

    const char* GetTagName() const override { return "SymTagCompiland"; }
    int GetChildCount() const override { return children.Count(); }
    vSymType* GetChild(int index) const override;

    // The name of the module (object file) from the registry's module-name
    // list; empty without one.
    std::string ModuleName() const;

    // Appends the child while the compiland is being loaded; once sorted, a
    // child is inserted at its place (after the children of equal key).
    void AddChild(vSymType* child);
    // True once the children were sorted: added ones are inserted in order.
    bool KeepsOrder() const { return static_cast<bool>(sectionKey_); }
    // Removes a child keeping the order of the others.
    bool RemoveChild(vSymType* child) { return children.Remove(child); }
    // Orders the children by (section key, address); ties keep their order.
    // Children added later keep that order.
    void SortChildren(const SectionKeyFn& sectionKey);

    uint32_t moduleIndex;  // index into the registry's module-name list; -1 none
    Array<vSymType*> children;

private:
    SectionKeyFn sectionKey_;  // set once the children are sorted
};

class vSymTypeThunk : public vSymTypeHashTable {
public:
    vSymTypeThunk(vMsSymType* owner, std::string name, vSymTypeCompiland* parent, uint32_t address, uint32_t length,
                  uint32_t ordinal)
        : vSymTypeHashTable(owner, kTagThunk, std::move(name)),
          parent(parent),
          address(address),
          length(length),
          ordinal(ordinal) {}

    const char* GetTagName() const override { return "SymTagThunk"; }
    uint32_t GetAddress() const override { return address; }
    uint32_t GetSize() const override { return length; }
    void Detach() override;
    void Dump(host::qfile* file) const override;

    vSymTypeCompiland* parent;
    uint32_t address;
    uint32_t length;
    uint32_t ordinal;  // ordinal/kind word of the thunk record
};

class vSymTypePublic : public vSymTypeHashTable {
public:
    vSymTypePublic(vMsSymType* owner, std::string name, uint32_t attribute, uint32_t address, uint32_t length)
        : vSymTypeHashTable(owner, kTagPublicSymbol, std::move(name)),
          attribute(attribute),
          address(address),
          length(length) {}

    const char* GetTagName() const override { return "SymTagPublicSymbol"; }
    uint32_t GetAddress() const override { return address; }

    uint32_t attribute;
    uint32_t address;
    uint32_t length;  // -1 unknown
};
