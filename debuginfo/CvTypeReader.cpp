/*
 * Builds type objects on demand from CodeView type records. SetTypeStream finds the records behind
 * a stream header, and SetCurrentStream indexes each record's offset. GetType then resolves an
 * index to a primitive, a cached object or a freshly read record, and ReadTypeRecord dispatches on
 * the leaf to one reader per record kind. Structures, unions, enums and procedures register their
 * object before following the records they refer to, so a reference back to them finds the cached
 * object. The `reading_` flags, a depth bound and a per-stream list budget keep damaged streams
 * from recursing or rereading without end. Begin must run first so the primitive slots exist.
 */
#include "debuginfo/CvTypeReader.h"

#include "debuginfo/CvNumeric.h"
#include "debuginfo/CvTypeLeaves.h"
#include "messages/zMessage.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }

// Type stream versions from which the header carries its own size and
// 32-bit type indices.
constexpr uint32_t kTypeStreamVersion50 = 19961031;
// The stream header: version, then its own size, first and end type index
// and the records' byte count; the old one: version, and the records' byte
// count at 8.
constexpr uint64_t kStreamVersion = 0, kStreamHeaderSize = 4, kStreamRecordBytes = 16;
// Smallest header size a new-version stream may declare; the records start at the declared size,
// which is read from offset 4.
constexpr uint64_t kTypeStreamHeader50 = 20;
// In the old header the records' byte count sits at 8, and a stream shorter than the 12-byte
// header is rejected.
constexpr uint64_t kOldStreamRecordBytes = 8;
constexpr uint32_t kOldTypeStreamHeader = 12;
// Bounds the recursion through records that refer to further records.
constexpr int kMaxTypeDepth = 256;
// Flags of a record's entry in `reading_`.
constexpr uint8_t kReadingNow = 1;
// Set once a truncated record has been warned about, so later requests for the same index stay
// silent.
constexpr uint8_t kReportedShort = 2;
// Bounds the walk in QualifiersOf, so a modifier chain that loops stops after eight steps.
constexpr int kMaxQualifierChain = 8;  // modifiers of modifiers

// `index` is the primitive type index, which also picks the slot in `primitives_`; `basicKind`,
// `name` and `size` go to the registry unchanged.
struct PrimitiveEntry {
    uint16_t index;
    const char* name;
    uint32_t basicKind;
    uint32_t size;
};

// Each entry fills two slots: the basic type at its index and a pointer to it at 0x400 plus that
// index.
constexpr PrimitiveEntry kPrimitives[] = {
    {0x03, "void", 1, 0},
    {0x08, "HRESULT", 7, 4},
    // 0x10 is "signed char"; 0x70 is the plain "char" of every compiler since
    // Visual C++ 2005. Both are distinct C++ types and distinct objects.
    {0x10, "signed char", 2, 1},
    {0x11, "short", 4, 2},
    {0x12, "long", 13, 4},
    {0x13, "long long", 13, 8},
    {0x20, "unsigned char", 2, 1},
    {0x21, "unsigned short", 5, 2},
    {0x22, "unsigned long", 14, 4},
    {0x23, "unsigned long long", 14, 8},
    {0x30, "bool", 10, 1},
    {0x31, "BOOL16", 10, 2},
    {0x32, "BOOL", 10, 4},
    {0x33, "BOOL64", 10, 8},
    {0x40, "float", 8, 4},
    {0x41, "double", 15, 8},
    {0x70, "char", 2, 1},
    {0x71, "wchar_t", 3, 2},
    {0x72, "signed short", 4, 2},
    {0x73, "unsigned short", 5, 2},
    {0x74, "int", 6, 4},
    {0x75, "unsigned int", 7, 4},
    {0x76, "INT8", 6, 8},
    {0x77, "UINT8", 7, 8},
};

// Leaves that are reached only through the records using them, or carry
// nothing a declaration needs; they are passed over without a warning.
bool IsQuietLeaf(uint16_t leaf) {
    // 0x0206 and 0x1205 are the bit-field leaves, which the field-list reader reaches through its
    // member entries.
    return leaf == 0x000E || leaf == 0x000F || leaf == 0x0206 || leaf == 0x1205;
}

}  // namespace

CvTypeReader::CvTypeReader(vMsSymType& registry) : registry_(registry) {}

// End runs first, so every table is emptied. `leafCounts_` is cleared only here, so its counts add
// up over all streams set until the next Begin.
void CvTypeReader::Begin() {
    End();
    leafCounts_.clear();
    InitPrimitiveTypes();
}

// Leaves `primitives_` and `leafCounts_` as they are; only the per-table caches and the current
// stream's records are dropped.
void CvTypeReader::End() {
    for (Table& table : tables_) table = Table();
    current_ = 0;
    records_ = ByteView();
    offsets_.clear();
    reading_.clear();
}

// Slots with no table entry stay null, so LookupType returns null for them. For example, "int" at
// 0x74 lands in slot 0x74 and its pointer in slot 0x474.
void CvTypeReader::InitPrimitiveTypes() {
    primitives_.assign(kCvPrimitiveCount, nullptr);
    for (const PrimitiveEntry& entry : kPrimitives)
        primitives_[entry.index] = registry_.CreateBasic(entry.basicKind, entry.name, entry.size);
    for (const PrimitiveEntry& entry : kPrimitives)
        primitives_[0x400 + entry.index] = registry_.CreatePointer(primitives_[entry.index], true);
    registry_.CreateStandardTypes();
}

// An out-of-range table number falls back to table 0.
void CvTypeReader::SetCurrentStream(int table, ByteView records) {
    if (table < 0 || table >= kPdbTypeTableCount) table = 0;
    current_ = table;
    tables_[table].present = true;
    records_ = records;
    offsets_.clear();
    uint64_t offset = 0;
    // Each record is a 16-bit length followed by that many bytes. A length of 0x0A at offset 0
    // puts the next record at 12. A length below 2 has no room for a leaf and ends the scan.
    while (records.Fits(offset, cvtype::kHeaderSize)) {
        uint32_t length = records.U16(offset + cvtype::kLength);
        if (length < 2 || !records.Fits(offset, uint64_t(length) + cvtype::kLengthSize)) break;
        offsets_.push_back(static_cast<uint32_t>(offset));
        ++leafCounts_[records.U16(offset + cvtype::kLeafKind)];
        offset += uint64_t(length) + cvtype::kLengthSize;
    }
    // Leftover bytes draw a warning unless fewer than a header's worth remain and they start with
    // a zero length, which is passed over as padding.
    if (offset < records.Size() &&
        !(records.Size() - offset < cvtype::kHeaderSize && records.U16(offset + cvtype::kLength) == 0))
        Warn(text::Format("Types: Type record %zu runs beyond the end of the type records", offsets_.size()));
    reading_.assign(offsets_.size(), 0);
    // Each list is referenced by a record or two in a sound stream.
    listBudget_ = uint64_t(records.Size()) * 4 + 65536;
    listBudgetWarned_ = false;
}

// Deducts the list's size while budget remains. Once a list no longer fits, it and every larger
// list are refused, with one warning per stream.
bool CvTypeReader::SpendOnList(ByteView list) {
    if (list.Size() <= listBudget_) {
        listBudget_ -= list.Size();
        return true;
    }
    if (!listBudgetWarned_) Warn("Types: Type lists are referenced beyond the size of the type records");
    listBudgetWarned_ = true;
    return false;
}

// A new-version header gives its own size at 4 and the record bytes at 16. A declared size below
// 20 or past the stream's end leaves the table present but empty. The old layout keeps its records
// at the stream's end: a 100-byte stream holding 88 record bytes starts them at 12.
bool CvTypeReader::SetTypeStream(int table, ByteView stream) {
    uint32_t version = stream.U32(kStreamVersion);
    uint64_t start = 0, size = 0;
    if (version >= kTypeStreamVersion50) {
        start = stream.U32(kStreamHeaderSize);
        size = stream.U32(kStreamRecordBytes);
        if (start < kTypeStreamHeader50 || !stream.Fits(start, 0)) {
            Warn(text::Format("Types: Damaged type stream header (size %llu)", static_cast<unsigned long long>(start)));
            SetCurrentStream(table, ByteView());
            return false;
        }
    } else {
        // The old header with 16-bit type indices: the records fill the end
        // of the stream.
        size = stream.U32(kOldStreamRecordBytes);
        if (stream.Size() < kOldTypeStreamHeader || size > stream.Size() - kOldTypeStreamHeader) {
            Warn("Types: Damaged type stream header");
            SetCurrentStream(table, ByteView());
            return false;
        }
        start = stream.Size() - size;
    }
    // Records overrunning the stream are clipped to the bytes that remain, rather than the stream
    // being rejected.
    if (!stream.Fits(start, size)) {
        Warn("Types: Type records run beyond the type stream");
        size = stream.Size() - start;
    }
    SetCurrentStream(table, stream.Sub(start, size));
    return true;
}

// Reads every record of the current stream in order. Its index is kCvFirstTypeIndex plus its
// position. Failures are tallied per leaf, and only leaves absent from kKnownLeaves are warned
// about, once per leaf with a count.
void CvTypeReader::ReadAllTypes() {
    std::map<uint16_t, uint32_t> unknown;
    for (size_t i = 0; i < offsets_.size(); ++i) {
        uint16_t leaf = records_.U16(uint64_t(offsets_[i]) + cvtype::kLeafKind);
        // Leaves caught by this mask test are neither read nor counted as unknown.
        if ((leaf & 0x8600) != 0 && (leaf & 0x100) == 0) continue;
        uint32_t index = kCvFirstTypeIndex + static_cast<uint32_t>(i);
        if (!GetType(index) && !IsQuietLeaf(leaf)) ++unknown[leaf];
    }
    for (auto [leaf, count] : unknown) {
        if (cvtype::FindKnownLeaf(leaf)) continue;  // a known leaf that gave nothing (damaged or missing parts)
        Warn(text::Format("Types: Unknown leaf 0x%04X skipped (%u records)", leaf, count));
    }
}

// Drops only the record bytes and their index. The objects in `tables_` stay, so Cached and
// LookupType still answer, but GetType can no longer read records it has not yet read.
void CvTypeReader::ForgetRecords() {
    records_ = ByteView();
    offsets_.clear();
    reading_.clear();
}

// The top 8 bits of the index pick the table, with 0 meaning the current one, and the low 24 bits
// give the record. Index 0x01000000 plus n reads slot n minus kCvFirstTypeIndex of table 1.
vSymType* CvTypeReader::Cached(uint32_t index) const {
    uint32_t tableIndex = index >> 24;
    if (tableIndex >= static_cast<uint32_t>(kPdbTypeTableCount)) return nullptr;
    const Table& table = tables_[tableIndex == 0 ? current_ : tableIndex];
    uint32_t low = index & 0xFFFFFF;
    if (!table.present || low < kCvFirstTypeIndex) return nullptr;
    uint32_t position = low - kCvFirstTypeIndex;
    return position < table.objects.size() ? table.objects[position] : nullptr;
}

// Index 0 means no type. Indices below kCvFirstTypeIndex are primitives, and any beyond
// `primitives_` give null.
vSymType* CvTypeReader::LookupType(uint32_t index) const {
    if (index == 0) return nullptr;
    if (index < kCvFirstTypeIndex) return index < primitives_.size() ? primitives_[index] : nullptr;
    return Cached(index);
}

// Works only on the current stream. The view returned spans the whole record, from its length
// field to its last byte.
ByteView CvTypeReader::GetTypeRecord(uint32_t index) const {
    if (index < kCvFirstTypeIndex || index - kCvFirstTypeIndex >= offsets_.size()) return ByteView();
    uint32_t offset = offsets_[index - kCvFirstTypeIndex];
    return records_.Sub(offset, uint64_t(records_.U16(offset + cvtype::kLength)) + cvtype::kLengthSize);
}

// Always stores into the current table. The vector grows in steps of 256: position 300 resizes it
// to 512 slots, the new ones null.
bool CvTypeReader::Register(uint32_t index, vSymType* object) {
    if (!object || index < kCvFirstTypeIndex || index - kCvFirstTypeIndex >= offsets_.size()) return false;
    std::vector<vSymType*>& objects = tables_[current_].objects;
    size_t position = index - kCvFirstTypeIndex;
    if (position >= objects.size()) objects.resize((position / 256 + 1) * 256, nullptr);
    objects[position] = object;
    return true;
}

// Only indices of the current table (top byte 0) are read from records; indices of other tables
// come from their caches alone.
vSymType* CvTypeReader::GetType(uint32_t index) {
    if (vSymType* found = LookupType(index)) return found;
    if (index < kCvFirstTypeIndex || (index >> 24) != 0) return nullptr;
    ByteView record = GetTypeRecord(index);
    if (record.Empty()) return nullptr;
    return ReadTypeRecord(index, record);
}

// An object already cached under the index is returned only if its tag matches the tag
// kKnownLeaves gives the leaf. Modifiers accept any tag, since they register the object they
// modify.
vSymType* CvTypeReader::ReadTypeRecord(uint32_t index, ByteView record) {
    uint16_t leaf = record.U16(cvtype::kLeafKind);
    vSymType* existing = LookupType(index);
    auto existingIf = [&](uint32_t tag) { return existing->tag == tag ? existing : nullptr; };
    if (existing) {
        const cvtype::KnownLeaf* known = cvtype::FindKnownLeaf(leaf);
        if (!known) return nullptr;
        return known->tag == cvtype::kAnyTag ? existing : existingIf(known->tag);
    }

    // A record that refers back to itself while it is read, or a chain too
    // deep for a real program, resolves to none.
    size_t position = index - kCvFirstTypeIndex;
    bool inTable = index >= kCvFirstTypeIndex && position < reading_.size();
    // An index already being read means the record reached itself through its references, so it
    // yields null instead of recursing.
    if ((inTable && (reading_[position] & kReadingNow)) || depth_ >= kMaxTypeDepth) return nullptr;

    // A record shorter than its leaf's fixed part gives nothing; it is
    // reported once however often it is asked for.
    const cvtype::KnownLeaf* known = cvtype::FindKnownLeaf(leaf);
    // Leaves missing from kKnownLeaves skip this size check and fall through the switch's default
    // to null.
    if (known && record.Size() < known->fixedSize) {
        if (!inTable || !(reading_[position] & kReportedShort))
            Warn(text::Format("Types: Truncated record 0x%04X of type 0x%X skipped", leaf, index));
        if (inTable) reading_[position] |= kReportedShort;
        return nullptr;
    }
    // The flag and depth set here are undone after the switch on every path, so a failed read
    // leaves the index readable again.
    if (inTable) reading_[position] |= kReadingNow;
    ++depth_;

    vSymType* result = nullptr;
    // Pointer, array and vtable-shape objects are registered here once built. The other readers
    // register their objects themselves, before reading what they refer to.
    switch (leaf) {
        case cvtype::kModifierOld: result = ReadModifier(index, record, false); break;
        case cvtype::kModifier: result = ReadModifier(index, record, true); break;
        case cvtype::kPointerOld: case cvtype::kPointer:
            result = ReadPointer(record, leaf == cvtype::kPointer);
            if (!Register(index, result)) result = nullptr;
            break;
        case cvtype::kArrayOld: case cvtype::kArray: case cvtype::kArrayZ:
            result = ReadArray(record, leaf != cvtype::kArrayOld);
            if (!Register(index, result)) result = nullptr;
            break;
        case cvtype::kClassOld: case cvtype::kStructureOld: case cvtype::kClass: case cvtype::kStructure:
        case cvtype::kClassZ: case cvtype::kStructureZ:
            result = ReadStructure(index, record, leaf);
            break;
        case cvtype::kUnionOld: case cvtype::kUnion: case cvtype::kUnionZ: result = ReadUnion(index, record, leaf); break;
        case cvtype::kEnumOld: case cvtype::kEnum: case cvtype::kEnumZ: result = ReadEnum(index, record, leaf); break;
        case cvtype::kProcedureOld: result = ReadProcedure(index, record, false, false); break;
        case cvtype::kProcedure: result = ReadProcedure(index, record, true, false); break;
        case cvtype::kMemberFunctionOld: result = ReadProcedure(index, record, false, true); break;
        case cvtype::kMemberFunction: result = ReadProcedure(index, record, true, true); break;
        case cvtype::kVTableShape:
            result = registry_.CreateVTableShape(record.U16(cvtype::kVTableShapeCount), true);
            if (!Register(index, result)) result = nullptr;
            break;
        default: break;
    }

    --depth_;
    if (inTable) reading_[position] &= ~kReadingNow;
    return result;
}

// Registers the modified object under the modifier's own index too, so both indices resolve to one
// object. An unreadable target registers nothing.
vSymType* CvTypeReader::ReadModifier(uint32_t index, ByteView r, bool wide) {
    // The modified object is shared: its qualifiers are kept where the
    // modifier record is used (QualifiersOf), not on the object.
    uint32_t typeIndex = wide ? r.U32(cvtype::kModifierType) : r.U16(cvtype::kModifierTypeOld);
    vSymType* modified = GetType(typeIndex);
    if (!modified) return nullptr;
    Register(index, modified);
    return modified;
}

// ORs the const and volatile bits of each modifier in the chain, following each one to the type it
// modifies. A pointer ends the walk, adding const for attribute bit 10 and volatile for bit 9. Any
// other leaf, or a primitive index, ends it with nothing added.
uint16_t CvTypeReader::QualifiersOf(uint32_t index) const {
    uint16_t qualifiers = 0;
    for (int depth = 0; depth < kMaxQualifierChain && index >= kCvFirstTypeIndex; ++depth) {
        ByteView r = GetTypeRecord(index);
        if (!r.Fits(0, cvtype::kHeaderSize)) break;
        uint16_t leaf = r.U16(cvtype::kLeafKind);
        if (leaf == cvtype::kModifierOld || leaf == cvtype::kModifier) {
            bool wide = leaf == cvtype::kModifier;
            qualifiers |= (wide ? r.U16(cvtype::kModifierAttribute) : r.U16(cvtype::kModifierAttributeOld)) &
                          (kModConst | kModVolatile);
            index = wide ? r.U32(cvtype::kModifierType) : r.U16(cvtype::kModifierTypeOld);
            continue;
        }
        if (leaf == cvtype::kPointerOld || leaf == cvtype::kPointer) {
            uint32_t attribute =
                leaf == cvtype::kPointer ? r.U32(cvtype::kPointerAttribute) : r.U16(cvtype::kPointerAttributeOld);
            if (attribute & (1u << 10)) qualifiers |= kModConst;
            if (attribute & (1u << 9)) qualifiers |= kModVolatile;
        }
        break;
    }
    return qualifiers;
}

// The pointer is created even when the pointee does not resolve. The pointee's qualifiers come
// from its record chain, not from the shared pointee object.
vSymType* CvTypeReader::ReadPointer(ByteView r, bool wide) {
    uint32_t typeIndex = wide ? r.U32(cvtype::kPointerType) : r.U16(cvtype::kPointerTypeOld);
    uint32_t attribute = wide ? r.U32(cvtype::kPointerAttribute) : r.U16(cvtype::kPointerAttributeOld);
    vSymTypePointer* pointer = registry_.CreatePointer(GetType(typeIndex), true, attribute);
    pointer->pointeeModifiers = QualifiersOf(typeIndex);
    // Modes 2 (data member) and 3 (member function) name the containing class
    // after the attribute; an index that names no class leaves a plain pointer.
    const uint32_t mode = (attribute >> 5) & 7;
    if (mode == 2 || mode == 3) {
        vSymType* owner = GetType(wide ? r.U32(cvtype::kPointerClass) : r.U16(cvtype::kPointerClassOld));
        if (owner && owner->tag == kTagUDT) pointer->memberClass = owner;
    }
    return pointer;
}

// The element count is the byte size divided by the element size: 40 bytes of 4-byte ints give 10.
// An element of size 0 gives a count of 0, and the array is queued with the registry.
vSymType* CvTypeReader::ReadArray(ByteView r, bool wide) {
    uint32_t elementIndex = wide ? r.U32(cvtype::kArrayElement) : r.U16(cvtype::kArrayElement);
    uint32_t indexIndex = wide ? r.U32(cvtype::kArrayIndex) : r.U16(cvtype::kArrayIndexOld);
    CvNumeric size = ReadNumericLeaf(r, wide ? cvtype::kArraySize : cvtype::kArraySizeOld);
    vSymType* element = GetType(elementIndex);
    uint32_t elementSize = SizeOf(element);
    int32_t count = elementSize ? static_cast<int32_t>(size.value / elementSize) : 0;
    vSymTypeArray* array = registry_.CreateArray(count, element, GetType(indexIndex), size.value, true, true);
    array->elementModifiers = QualifiersOf(elementIndex);
    if (elementSize == 0) registry_.QueuePendingArray(array);
    return array;
}

// Leaves from 0x1000 on carry 32-bit indices, and leaves from 0x1500 on carry NUL-terminated
// names. The name follows the size's numeric leaf, whose byte length is `size.size`.
vSymType* CvTypeReader::ReadStructure(uint32_t index, ByteView r, uint16_t leaf) {
    bool wide = leaf >= 0x1000;
    bool lengthPrefixed = leaf < 0x1500;
    uint32_t fieldList, derivation, shape;
    uint16_t property;
    uint64_t sizeOffset;
    if (!wide) {
        fieldList = r.U16(cvtype::kStructFieldListOld);
        property = r.U16(cvtype::kStructPropertyOld);
        derivation = r.U16(cvtype::kStructDerivationOld);
        shape = r.U16(cvtype::kStructShapeOld);
        sizeOffset = cvtype::kStructSizeOld;
    } else {
        property = r.U16(cvtype::kStructProperty);
        fieldList = r.U32(cvtype::kStructFieldList);
        derivation = r.U32(cvtype::kStructDerivation);
        shape = r.U32(cvtype::kStructShape);
        sizeOffset = cvtype::kStructSize;
    }
    CvNumeric size = ReadNumericLeaf(r, sizeOffset);
    std::string name = ReadName(r, sizeOffset + size.size, lengthPrefixed);
    // The low byte 0x04 is shared by kClassOld, kClass and kClassZ; every other structure leaf
    // gives a struct.
    uint32_t kind = (leaf & 0xFF) == 0x04 ? kUdtClass : kUdtStruct;
    bool duplicate = false;
    vSymTypeUDT* udt = registry_.CreateUDT(name, size.value, kind, property, size.value != 0, &duplicate);
    // A duplicate UDT from the registry is returned without being registered under this index and
    // without its lists being read again.
    if (!udt || duplicate) return udt;
    // Registering before reading the lists lets members and bases that refer back to this record
    // find it through LookupType.
    if (!Register(index, udt)) return nullptr;
    udt->vtableShape = GetType(shape);
    ReadDerivationList(udt, derivation);
    ReadFieldList(udt, fieldList);
    return udt;
}

// Follows ReadStructure, without the derivation list, the vtable shape or the class/struct choice.
vSymType* CvTypeReader::ReadUnion(uint32_t index, ByteView r, uint16_t leaf) {
    bool wide = leaf >= 0x1000;
    uint32_t fieldList = wide ? r.U32(cvtype::kUnionFieldList) : r.U16(cvtype::kUnionFieldListOld);
    uint16_t property = wide ? r.U16(cvtype::kUnionProperty) : r.U16(cvtype::kUnionPropertyOld);
    uint64_t sizeOffset = wide ? cvtype::kUnionSize : cvtype::kUnionSizeOld;
    CvNumeric size = ReadNumericLeaf(r, sizeOffset);
    std::string name = ReadName(r, sizeOffset + size.size, leaf < 0x1500);
    bool duplicate = false;
    vSymTypeUDT* udt = registry_.CreateUDT(name, size.value, kUdtUnion, property, size.value != 0, &duplicate);
    if (!udt || duplicate) return udt;
    if (!Register(index, udt)) return nullptr;
    ReadFieldList(udt, fieldList);
    return udt;
}

// An enum has no numeric size leaf, so its name sits at a fixed offset. It is registered before
// its enumerators are read.
vSymType* CvTypeReader::ReadEnum(uint32_t index, ByteView r, uint16_t leaf) {
    bool wide = leaf >= 0x1000;
    uint32_t underlying = wide ? r.U32(cvtype::kEnumUnderlying) : r.U16(cvtype::kEnumUnderlyingOld);
    uint32_t fieldList = wide ? r.U32(cvtype::kEnumFieldList) : r.U16(cvtype::kEnumFieldListOld);
    uint16_t property = wide ? r.U16(cvtype::kEnumProperty) : r.U16(cvtype::kEnumPropertyOld);
    std::string name = ReadName(r, wide ? cvtype::kEnumName : cvtype::kEnumNameOld, leaf < 0x1500);
    vSymTypeEnum* enumType = registry_.CreateEnum(name, GetType(underlying), property, true, true);
    if (!Register(index, enumType)) return nullptr;
    ReadEnumerators(enumType, fieldList);
    return enumType;
}

// For both old and new member functions the this-adjustment is read as 32 bits. The argument count
// comes from the record, while the arguments themselves come from the separate list.
vSymType* CvTypeReader::ReadProcedure(uint32_t index, ByteView r, bool wide, bool member) {
    uint32_t returnType, convention, count, argumentList, thisType = 0;
    int32_t thisAdjust = 0;
    if (!member) {
        returnType = wide ? r.U32(cvtype::kProcReturn) : r.U16(cvtype::kProcReturn);
        convention = r.U8(wide ? cvtype::kProcConvention : cvtype::kProcConventionOld);
        count = r.U16(wide ? cvtype::kProcCount : cvtype::kProcCountOld);
        argumentList = wide ? r.U32(cvtype::kProcArguments) : r.U16(cvtype::kProcArgumentsOld);
    } else {
        returnType = wide ? r.U32(cvtype::kMethodReturn) : r.U16(cvtype::kMethodReturn);
        thisType = wide ? r.U32(cvtype::kMethodThis) : r.U16(cvtype::kMethodThisOld);
        convention = r.U8(wide ? cvtype::kMethodConvention : cvtype::kMethodConventionOld);
        count = r.U16(wide ? cvtype::kMethodCount : cvtype::kMethodCountOld);
        argumentList = wide ? r.U32(cvtype::kMethodArguments) : r.U16(cvtype::kMethodArgumentsOld);
        thisAdjust = static_cast<int32_t>(r.U32(wide ? cvtype::kMethodThisAdjust : cvtype::kMethodThisAdjustOld));
    }
    vSymTypeFunctionSignature* function =
        registry_.CreateFunctionType(convention, static_cast<int32_t>(count), true, true);
    // Registered before the return, this and argument types are resolved, so a signature reached
    // again through them is found rather than reread.
    if (!Register(index, function)) return nullptr;
    function->SetType(GetType(returnType));
    if (member) {
        function->thisType = GetType(thisType);
        function->thisAdjust = thisAdjust;
    }
    ReadArguments(function, argumentList);
    return function;
}

// The list must carry one of the two given leaves and fit the remaining budget. Iteration stops at
// the declared count or the record's end, whichever comes first. `visit` receives the position,
// the resolved object (possibly null) and the raw index.
template <typename Visit>
void CvTypeReader::ForEachListedType(uint32_t listIndex, uint16_t leaf16, uint16_t leaf32, Visit visit) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t leaf = list.U16(cvtype::kLeafKind);
    if ((leaf != leaf16 && leaf != leaf32) || !SpendOnList(list)) return;
    bool wide = leaf == leaf32;
    uint64_t count = wide ? list.U32(cvtype::kListCount) : list.U16(cvtype::kListCount);
    uint64_t first = wide ? cvtype::kListEntries : cvtype::kListEntriesOld, width = wide ? 4 : 2;
    for (uint64_t i = 0; i < count && list.Fits(first + i * width, width); ++i) {
        uint32_t entry = wide ? list.U32(first + i * 4) : list.U16(first + i * 2);
        visit(i, GetType(entry), entry);
    }
}

// Arguments are named by position: arg0, arg1 and so on. An unresolved type is still passed to
// AddArgument.
void CvTypeReader::ReadArguments(vSymTypeFunctionSignature* function, uint32_t listIndex) {
    ForEachListedType(listIndex, 0x0201, 0x1201, [&](uint64_t i, vSymType* type, uint32_t entry) {
        vSymTypeFunctionArg* argument = function->AddArgument(type, "arg" + std::to_string(i), true);
        if (argument) argument->modifiers = QualifiersOf(entry);
    });
}

// Only entries resolving to a UDT are added; any other entry is dropped without a warning.
void CvTypeReader::ReadDerivationList(vSymTypeUDT* udt, uint32_t listIndex) {
    ForEachListedType(listIndex, 0x0205, 0x1204, [&](uint64_t, vSymType* type, uint32_t) {
        if (type && type->tag == kTagUDT) udt->AddDerived(static_cast<vSymTypeUDT*>(type));
    });
}
