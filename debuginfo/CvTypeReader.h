// CodeView type records into symbol-type objects of the registry. Records
// are addressed by type index; each index resolves to at most one object,
// created on first use and cached in the current type table. Both
// generations of leaves are read: the 16-bit CodeView 4 leaves, the 32-bit
// leaves with length-prefixed names ("_ST") and those with NUL-terminated
// names.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "debuginfo/PdbStageReader.h"
#include "support/ByteView.h"

class vMsSymType;
class vSymType;
class vSymTypeUDT;
class vSymTypeEnum;
class vSymTypeFunctionSignature;

inline constexpr uint32_t kCvFirstTypeIndex = 0x1000;
inline constexpr uint32_t kCvPrimitiveCount = 0x480;

class CvTypeReader {
public:
    explicit CvTypeReader(vMsSymType& registry);

    // Empties all 32 type tables and fills the primitive table.
    void Begin();
    // Frees the type tables (the objects stay with the registry).
    void End();
    void InitPrimitiveTypes();

    // Makes `table` current and present, with the records of `records`
    // (a record stream without header) as its record table.
    void SetCurrentStream(int table, ByteView records);
    // A type stream (2) of a program database: its header tells where the
    // records start. Answers false, with a warning, when it cannot be read.
    bool SetTypeStream(int table, ByteView stream);
    // Reads every type record of the current stream in index order.
    void ReadAllTypes();
    // Drops the record table of the current stream (whose bytes are about to
    // go away); the objects made stay in the table.
    void ForgetRecords();

    vSymType* LookupType(uint32_t index) const;
    // The record of `index` in the current stream (from its length word), or empty.
    ByteView GetTypeRecord(uint32_t index) const;
    vSymType* GetType(uint32_t index);
    vSymType* ReadTypeRecord(uint32_t index, ByteView record);

    // Number of records of each leaf kind in the streams read since Begin.
    const std::map<uint16_t, uint32_t>& LeafCounts() const { return leafCounts_; }
    uint32_t RecordCount() const { return static_cast<uint32_t>(offsets_.size()); }

private:
    struct Table {
        bool present = false;
        std::vector<vSymType*> objects;
    };

    bool Register(uint32_t index, vSymType* object);
    // Takes a referenced list's bytes from the reading budget; false (with
    // one warning) when lists are read again and again beyond it.
    bool SpendOnList(ByteView list);
    vSymType* Cached(uint32_t index) const;

    vSymType* ReadModifier(uint32_t index, ByteView r, bool wide);
    vSymType* ReadPointer(ByteView r, bool wide);
    // The qualifiers (kModConst, kModVolatile) that the record of `index`
    // puts on the type it names: a modifier record's, through modifiers of
    // modifiers, or a pointer record's own. The type objects are shared, so
    // the qualifiers are kept by what uses the index: a pointer for its
    // pointee, an argument for itself.
    uint16_t QualifiersOf(uint32_t index) const;
    vSymType* ReadArray(ByteView r, bool wide);
    vSymType* ReadStructure(uint32_t index, ByteView r, uint16_t leaf);
    vSymType* ReadUnion(uint32_t index, ByteView r, uint16_t leaf);
    vSymType* ReadEnum(uint32_t index, ByteView r, uint16_t leaf);
    vSymType* ReadProcedure(uint32_t index, ByteView r, bool wide, bool member);
    // Calls visit(position, type, type index) for each type index of an argument list or
    // derivation list record, in its 16-bit or 32-bit form.
    template <typename Visit>
    void ForEachListedType(uint32_t listIndex, uint16_t leaf16, uint16_t leaf32, Visit visit);
    void ReadArguments(vSymTypeFunctionSignature* function, uint32_t listIndex);
    void ReadDerivationList(vSymTypeUDT* udt, uint32_t listIndex);
    void ReadEnumerators(vSymTypeEnum* enumType, uint32_t listIndex);
    void ReadFieldList(vSymTypeUDT* udt, uint32_t listIndex);
    void ReadMethodList(vSymTypeUDT* udt, uint32_t listIndex, uint32_t count, const std::string& name);
    void AddMember(vSymTypeUDT* udt, const std::string& name, uint32_t typeIndex, uint32_t offset,
                   uint16_t attribute, bool isStatic);

    vMsSymType& registry_;
    std::vector<vSymType*> primitives_;
    std::array<Table, kPdbTypeTableCount> tables_;
    int current_ = 0;
    ByteView records_;
    std::vector<uint32_t> offsets_;
    std::map<uint16_t, uint32_t> leafCounts_;
    std::vector<uint8_t> reading_;  // per record of the current table: being read (cycle guard), reported short
    int depth_ = 0;
    uint64_t listBudget_ = 0;
    bool listBudgetWarned_ = false;
};
