// Data symbols: globals, statics, locals, parameters, members, base-class
// entries and constants.
#pragma once

#include "symbols/vSymType.h"

enum DataKind : uint32_t {
    kDataUnknown = 0,
    kDataLocal = 1,
    kDataStaticLocal = 2,
    kDataParam = 3,
    kDataObjectPtr = 4,
    kDataFileStatic = 5,
    kDataGlobal = 6,
    kDataMember = 7,
    kDataStaticMember = 8,
    kDataConstant = 9,
    kDataBaseMember = 10,
};

// The name `Dump` prints for a data kind.
const char* DataKindName(uint32_t kind);

// Type code of a 32-bit integer in the value block of a constant.
constexpr uint32_t kVariantInt32 = 3;

class vSymTypeData : public vSymTypeHashTable {
public:
    vSymTypeData(vMsSymType* owner, std::string name, uint32_t dataKind, vSymType* parent, vSymType* type)
        : vSymTypeHashTable(owner, kTagData, std::move(name)), dataKind(dataKind), parent(parent), type(type) {}

    const char* GetTagName() const override { return "SymTagData"; }
    // The address for FileStatic and Global data, else 0.
    uint32_t GetAddress() const override;
    // The bit length for a Member, else the type's size.
    uint32_t GetSize() const override;
    vSymType* GetType() const override { return type; }
    void SetType(vSymType* newType) override { type = newType; }
    uint32_t GetAccess() const override;
    void Detach() override;
    void Dump(host::qfile* file) const override;

    // The location/value block by meaning (which words are used depends on the kind).
    uint32_t BitOffset() const { return location[0]; }
    uint32_t BitLength() const { return location[1]; }
    uint32_t StoredAccess() const { return location[2]; }
    int32_t FrameOffset() const { return static_cast<int32_t>(location[2]); }
    uint32_t Value() const { return location[2]; }
    void SetBitOffset(uint32_t bits) { location[0] = bits; }

    // The line `Dump` writes, without writing it.
    std::string DumpLine() const;

    uint32_t dataKind;
    vSymType* parent;  // compiland, function, block, UDT or enum
    vSymType* type;
    uint32_t reserved = 0;
    // Member/BaseMember: bit offset, bit length, access. StaticMember: 0, bit
    // length, access. Local/Param: the symbol record's location words (the
    // third the frame offset). FileStatic/Global: -, -, address. Constant: a
    // variant (type code, -, value).
    uint32_t location[4] = {0, 0, 0, 0};
};
