// Functions with their blocks, locals, parameters, labels, debug start/end
// points and line table.
#pragma once

#include "symbols/vSymType.h"

class vSymTypeCompiland;
class vSymTypeData;
class vSymTypeBlock;
class vSymTypeHierarchyPoint;

// One record of a function's line table: a file record {4, 0, file index} or
// a line record {0, line, address}. Bit 0 of the flags marks the first
// record, bit 1 the last.
struct LineRecord {
    uint32_t flags;
    uint32_t value;
    uint32_t address;
    bool operator==(const LineRecord&) const = default;
};

enum LineFlag : uint32_t {
    kLineFirst = 1,
    kLineLast = 2,
    kLineFile = 4,
};

// The three location words of a local, parameter or hierarchy point: a kind
// byte in the low byte of the first (1 offset from the function start,
// 2 register, 3 frame-relative), a register number, an offset.
using LocationWords = uint32_t[3];

class vSymTypeFunction : public vSymTypeHashTable {
public:
    vSymTypeFunction(vMsSymType* owner, std::string name, vSymTypeCompiland* parent, uint32_t address,
                     uint32_t length, vSymType* functionType)
        : vSymTypeHashTable(owner, kTagFunction, std::move(name)),
          address(address),
          parent(parent),
          functionType(functionType),
          length(length) {}

    const char* GetTagName() const override { return "SymTagFunction"; }
    uint32_t GetAddress() const override { return address; }
    uint32_t GetSize() const override { return length; }
    vSymType* GetType() const override { return functionType; }
    void SetType(vSymType* type) override { functionType = type; }
    int GetChildCount() const override { return children.Count(); }
    vSymType* GetChild(int index) const override;
    void Detach() override;
    void Dump(host::qfile* file) const override;

    // A block inside `enclosing` (or directly inside the function).
    vSymTypeBlock* AddBlock(vSymTypeBlock* enclosing, uint32_t blockAddress, uint32_t blockLength, bool sizeKnown);
    // A local or parameter placed in `enclosing` (or the function).
    vSymTypeData* AddLocal(uint32_t dataKind, const LocationWords& location, vSymTypeBlock* enclosing,
                           vSymType* type, const std::string& localName, bool fixed);
    // A debug start/end point (tags 21, 22) or a label (tag 9) of the function.
    vSymTypeHierarchyPoint* AddHierarchyPoint(uint32_t pointTag, const LocationWords& location,
                                              const std::string& pointName = {});
    // Line table: a file change appends a file record in place of the line.
    void AddLine(uint32_t file, uint32_t line, uint32_t offset);
    void MarkLineBounds();

    uint32_t address;
    vSymTypeCompiland* parent;
    vSymType* functionType;
    uint32_t noAssignPass = 0;    // skip the register assignment-point pass for this function
    uint32_t linesConverted = 0;  // line addresses were turned into instruction indices
    uint32_t length;              // bytes; -1 unknown
    Array<LineRecord> lines;
    Array<vSymType*> children;  // blocks, locals, parameters, labels, debug points
};

class vSymTypeBlock : public vSymType {
public:
    vSymTypeBlock(vMsSymType* owner, uint32_t address, uint32_t length, vSymType* parent)
        : vSymType(owner, kTagBlock), address(address), length(length), parent(parent) {}

    const char* GetTagName() const override { return "SymTagBlock"; }
    uint32_t GetAddress() const override { return address; }
    uint32_t GetSize() const override { return length; }
    int GetChildCount() const override { return children.Count(); }
    vSymType* GetChild(int index) const override;

    uint32_t address;
    uint32_t length;
    vSymType* parent;  // the enclosing block or the function
    Array<vSymType*> children;
};

// Labels (tag 9) and debug start/end points (21, 22).
class vSymTypeHierarchyPoint : public vSymTypeHashTable {
public:
    vSymTypeHierarchyPoint(vMsSymType* owner, uint32_t tag, std::string name, vSymType* parent,
                           const LocationWords& location)
        : vSymTypeHashTable(owner, tag, std::move(name)),
          parent(parent),
          words{location[0], location[1]},
          offset(location[2]) {}

    const char* GetTagName() const override;
    // The parent's address plus the offset (a compiland label holds its
    // absolute address as offset).
    uint32_t GetAddress() const override;
    // A label of a compiland leaves the compiland's children.
    void Detach() override;
    void Dump(host::qfile* file) const override;

    vSymType* parent;   // the function, or the compiland for a label outside functions
    uint32_t words[2];  // first two location words (a label has 1 in the first)
    uint32_t offset;
};
