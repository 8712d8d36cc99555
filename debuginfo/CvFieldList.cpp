// The lists a type record refers to: the field list of a structure, class
// or union (members, bases, methods, friends, nested types, virtual
// tables), method lists and enumerator lists. Each subrecord is consumed by
// its published size; padding bytes 0xF0-0xFF skip their low nibble.
#include "debuginfo/CvNumeric.h"
#include "debuginfo/CvTypeLeaves.h"
#include "debuginfo/CvTypeReader.h"
#include "messages/zMessage.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

// Skips padding at `position`; answers false at the end of the list.
bool SkipPadding(ByteView list, uint64_t& position) {
    // Bytes from 0xF0 up are padding, and their low nibble counts the bytes to skip, including the
    // pad byte itself. For example, 0xF3 at position 10 moves to 13. A bare 0xF0 still moves one
    // byte, so this loop always advances.
    while (position < list.Size()) {
        uint8_t byte = list.U8(position);
        // A byte below 0xF0 starts a subrecord, but only when its two-byte leaf kind fits; a lone
        // trailing byte ends the list.
        if (byte < 0xF0) return list.Fits(position, 2);
        position += (byte & 0x0F) ? (byte & 0x0F) : 1;
    }
    return false;
}

// Base classes are taken only from structure-like types; any other tag, or an index that resolves
// to null, is passed on as null.
vSymTypeUDT* AsUdtObject(vSymType* type) {
    return type && type->tag == kTagUDT ? static_cast<vSymTypeUDT*>(type) : nullptr;
}

bool IntroducesVirtual(uint32_t property) { return property == kMethodIntroVirtual || property == kMethodPureIntroVirtual; }

}  // namespace

// The member is placed in bits: its byte offset times 8, plus the bit position when its type
// record is a bitfield, whose underlying type then replaces it. For example, offset 4 with
// position 3 and length 5 gives bit offset 35 and length 5, while a plain 4-byte type at offset 4
// gives 32 and 32.
void CvTypeReader::AddMember(vSymTypeUDT* udt, const std::string& name, uint32_t typeIndex, uint32_t offset,
                              uint16_t attribute, bool isStatic) {
    vSymType* type = GetType(typeIndex);
    uint64_t bitOffset = uint64_t(offset) * 8;
    uint64_t bitLength = 0;
    ByteView record = GetTypeRecord(typeIndex);
    uint16_t leaf = record.U16(cvtype::kLeafKind);
    if (leaf == cvtype::kBitField || leaf == cvtype::kBitFieldOld) {
        bool wide = leaf == cvtype::kBitField;
        type = GetType(wide ? record.U32(cvtype::kBitFieldType) : record.U16(cvtype::kBitFieldTypeOld));
        bitLength = record.U8(wide ? cvtype::kBitFieldLength : cvtype::kBitFieldLengthOld);
        bitOffset += record.U8(wide ? cvtype::kBitFieldPosition : cvtype::kBitFieldPositionOld);
    } else {
        bitLength = uint64_t(SizeOf(type)) * 8;
    }
    // An index that resolves to no type drops the member instead of adding it untyped.
    if (!type) return;
    // Only the low two attribute bits, the access, are passed on.
    udt->AddMember(name, type, static_cast<uint32_t>(bitOffset), static_cast<uint32_t>(bitLength), attribute & 3u,
                   isStatic, true, true);
}

// Walks the subrecords in order, each case computing `next` from its fixed part plus its numeric
// leaves and its name; the walk stops at the first unknown leaf, at a subrecord cut by the end, or
// at the end.
void CvTypeReader::ReadFieldList(vSymTypeUDT* udt, uint32_t listIndex) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t listLeaf = list.U16(cvtype::kLeafKind);
    // Nothing is added for a record that is not a field list, or when SpendOnList answers false.
    if ((listLeaf != cvtype::kFieldListOld && listLeaf != cvtype::kFieldList) || !SpendOnList(list)) return;
    // `running` starts at -4 and is overwritten by each base class's or data member's offset and
    // by each virtual method's table offset; one-method entries without an offset of their own
    // take its current value.
    int32_t running = -4;  // the vtable offset of methods that give none
    uint64_t p = cvtype::kHeaderSize;
    while (SkipPadding(list, p)) {
        uint16_t leaf = list.U16(p);
        uint64_t next = 0;
        uint32_t used = 0;
        switch (leaf) {
            case cvtype::kBaseClassOld: case cvtype::kBaseClass: {  // base class
                bool wide = leaf == cvtype::kBaseClass;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                // The offset is a numeric leaf of varying size, so the subrecord ends right after
                // it.
                CvNumeric offset = ReadNumericLeaf(list, at);
                running = static_cast<int32_t>(offset.value);
                udt->AddBaseClass(AsUdtObject(GetType(type)), attribute, offset.value);
                next = at + offset.size;
                break;
            }
            case cvtype::kVirtualBaseOld: case cvtype::kIndirectVirtualBaseOld: case cvtype::kVirtualBase: case cvtype::kIndirectVirtualBase: {  // virtual base class
                // Leaf kinds from 0x1000 up are the forms with 32-bit type indexes at their own
                // offsets; the older kinds use 16-bit indexes.
                bool wide = leaf >= 0x1000;
                uint32_t base =
                    wide ? list.U32(p + cvtype::kVirtualBaseType) : list.U16(p + cvtype::kVirtualBaseTypeOld);
                uint32_t pointerType =
                    wide ? list.U32(p + cvtype::kVirtualBasePointer) : list.U16(p + cvtype::kVirtualBasePointerOld);
                uint16_t attribute = wide ? list.U16(p + cvtype::kVirtualBaseAttribute)
                                          : list.U16(p + cvtype::kVirtualBaseAttributeOld);
                uint64_t at = p + (wide ? cvtype::kVirtualBaseOffsets : cvtype::kVirtualBaseOffsetsOld);
                // Two numeric leaves follow back to back: the pointer's offset first, then the
                // base's table index, read after the first leaf's size.
                CvNumeric pointerOffset = ReadNumericLeaf(list, at);
                CvNumeric baseIndex = ReadNumericLeaf(list, at + pointerOffset.size);
                running = static_cast<int32_t>(baseIndex.value);
                // The table index goes where a plain base class passes its byte offset; the
                // pointer fields are set only when AddBaseClass returns a record.
                vSymTypeBaseClass* added = udt->AddBaseClass(AsUdtObject(GetType(base)), attribute, baseIndex.value);
                if (added) {
                    added->vbptrType = GetType(pointerType);
                    added->vbptrOffset = static_cast<int32_t>(pointerOffset.value);
                    added->indirect = (leaf == cvtype::kIndirectVirtualBaseOld || leaf == cvtype::kIndirectVirtualBase) ? 1 : 0;
                }
                next = at + pointerOffset.size + baseIndex.size;
                break;
            }
            case cvtype::kFriendFunctionOld: case cvtype::kFriendFunction: {  // friend function
                bool wide = leaf == cvtype::kFriendFunction;
                uint32_t type = wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld);
                uint64_t at = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                // Friend function names are read length-prefixed in both forms, and `used` counts
                // the length byte too.
                std::string name = ReadLengthPrefixedName(list, at, &used);
                udt->AddFriend(GetType(type), name, true);
                next = at + used;
                break;
            }
            case cvtype::kFriendClassOld: case cvtype::kFriendClass: {  // friend class
                bool wide = leaf == cvtype::kFriendClass;
                udt->AddFriend(GetType(wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld)),
                               true);
                // A friend class has no name, so its subrecord ends at the fixed end of the
                // record.
                next = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                break;
            }
            case cvtype::kMemberOld: case cvtype::kMember: case cvtype::kMemberZ: {  // member
                // kMember and kMemberZ share the 32-bit layout; the Z kind alone ends in a
                // NUL-terminated name.
                bool wide = leaf != cvtype::kMemberOld;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                CvNumeric offset = ReadNumericLeaf(list, at);
                running = static_cast<int32_t>(offset.value);
                std::string name = ReadName(list, at + offset.size, leaf != cvtype::kMemberZ, &used);
                AddMember(udt, name, type, offset.value, attribute, false);
                next = at + offset.size + used;
                break;
            }
            case cvtype::kStaticMemberOld: case cvtype::kStaticMember: case cvtype::kStaticMemberZ: {  // static member
                bool wide = leaf != cvtype::kStaticMemberOld;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                // A static member has no offset leaf: its name starts where a data member's offset
                // would be, and it is added at offset 0.
                std::string name = ReadName(list, at, leaf != cvtype::kStaticMemberZ, &used);
                AddMember(udt, name, type, 0, attribute, true);
                next = at + used;
                break;
            }
            case cvtype::kMethodsOld: case cvtype::kMethods: case cvtype::kMethodsZ: {  // overloaded method (method list)
                bool wide = leaf != cvtype::kMethodsOld;
                // The count is read at the same place in both forms and limits how many entries
                // ReadMethodList takes from the referenced list.
                uint32_t count = list.U16(p + cvtype::kMethodsCount);
                uint32_t methodList = wide ? list.U32(p + cvtype::kMethodsList) : list.U16(p + cvtype::kMethodsList);
                uint64_t at = p + (wide ? cvtype::kMethodsName : cvtype::kMethodsNameOld);
                std::string name = ReadName(list, at, leaf != cvtype::kMethodsZ, &used);
                ReadMethodList(udt, methodList, count, name);
                next = at + used;
                break;
            }
            case cvtype::kOneMethodOld: case cvtype::kOneMethod: case cvtype::kOneMethodZ: {  // one method
                bool wide = leaf != cvtype::kOneMethodOld;
                uint16_t attribute = list.U16(p + cvtype::kOneMethodAttribute);
                uint32_t type = wide ? list.U32(p + cvtype::kOneMethodType) : list.U16(p + cvtype::kOneMethodType);
                uint64_t at = p + (wide ? cvtype::kOneMethodName : cvtype::kOneMethodNameOld);
                // Bits 2-4 of the attribute give the method property and bits 0-1 the access.
                uint32_t property = (attribute >> 2) & 7;
                int32_t vtableOffset = running;
                // An introducing virtual carries its table offset as 4 bytes ahead of its name. A
                // pure virtual without one goes 4 past `running` (running 8 gives 12). Any other
                // method reuses `running`.
                if (IntroducesVirtual(property)) {
                    vtableOffset = static_cast<int32_t>(list.U32(at));
                    at += 4;
                } else if (property == kMethodPureVirtual) {
                    vtableOffset = running + 4;
                }
                if (property == kMethodPureVirtual || IntroducesVirtual(property)) running = vtableOffset;
                std::string name = ReadName(list, at, leaf != cvtype::kOneMethodZ, &used);
                udt->AddMethod(name, GetType(type), property, attribute & 3u, vtableOffset, true);
                next = at + used;
                break;
            }
            case cvtype::kNestOld: case cvtype::kNestExOld: case cvtype::kNest: case cvtype::kNestEx: case cvtype::kNestZ: {  // nested type
                bool extended = leaf == cvtype::kNestExOld || leaf == cvtype::kNestEx;
                bool wide = leaf >= 0x1000;
                uint32_t type;
                uint64_t at;
                if (wide) {
                    type = list.U32(p + cvtype::kNestedType);
                    at = p + cvtype::kNestedName;
                } else {
                    type = list.U16(p + (extended ? cvtype::kNestedExtendedTypeOld : cvtype::kNestedTypeOld));
                    at = p + (extended ? cvtype::kNestedExtendedNameOld : cvtype::kNestedNameOld);
                }
                // Only the extended forms carry an attribute; the others are added with a fixed
                // access of 1.
                uint32_t access = extended ? (list.U16(p + cvtype::kNestedAttribute) & 3u) : 1u;
                std::string name = ReadName(list, at, leaf != cvtype::kNestZ, &used);
                udt->AddNested(name, GetType(type), access, true);
                next = at + used;
                break;
            }
            case cvtype::kVfptrOld: case cvtype::kVfptr: {  // virtual function table pointer
                bool wide = leaf == cvtype::kVfptr;
                // The table pointer is read at the same offsets as a friend class: a type index,
                // then the fixed end.
                udt->AddVTable(GetType(wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld)),
                               true);
                next = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                break;
            }
            default:
                // An unknown leaf has no known size, so the next subrecord cannot be found and the
                // walk ends after the warning.
                gMessage.Message(kMsgWarn, text::Format("FieldList: Unsupported type 0x%04X in UDT field list", leaf));
                return;
        }
        // `next` must move forward and stay inside the list, which also keeps a zero-size
        // subrecord from looping forever.
        if (next <= p || next > list.Size()) return;  // a subrecord cut by the end of the list
        p = next;
    }
}

// Reads `count` entries back to back. Each entry is a fixed part, plus a 4-byte table offset for
// introducing virtuals. A list too short for the count ends the reading early, keeping the methods
// already added.
void CvTypeReader::ReadMethodList(vSymTypeUDT* udt, uint32_t listIndex, uint32_t count, const std::string& name) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t leaf = list.U16(cvtype::kLeafKind);
    if ((leaf != cvtype::kMethodListOld && leaf != cvtype::kMethodList) || !SpendOnList(list)) return;
    bool wide = leaf == cvtype::kMethodList;
    // `current` starts at -4 and moves by 4 for each pure virtual. An introducing virtual at 16
    // followed by two pure virtuals gives 16, 20 and 24. Non-virtual entries take the value
    // current at that point.
    int32_t current = -4;
    uint64_t p = cvtype::kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t fixed = wide ? cvtype::kMethodEntrySize : cvtype::kMethodEntrySizeOld;
        if (!list.Fits(p, fixed)) return;
        uint16_t attribute = list.U16(p + cvtype::kMethodEntryAttribute);
        uint32_t type = wide ? list.U32(p + cvtype::kMethodEntryType) : list.U16(p + cvtype::kMethodEntryTypeOld);
        uint32_t property = (attribute >> 2) & 7;
        p += fixed;
        if (IntroducesVirtual(property)) {
            if (!list.Fits(p, 4)) return;
            current = static_cast<int32_t>(list.U32(p));
            p += 4;
        } else if (property == kMethodPureVirtual) {
            current += 4;
        }
        udt->AddMethod(name, GetType(type), property, attribute & 3u, current, true);
    }
}

// The enumerators sit in an ordinary field list; the first subrecord of any other kind ends the
// reading.
void CvTypeReader::ReadEnumerators(vSymTypeEnum* enumType, uint32_t listIndex) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t listLeaf = list.U16(cvtype::kLeafKind);
    if ((listLeaf != cvtype::kFieldListOld && listLeaf != cvtype::kFieldList) || !SpendOnList(list)) return;
    uint64_t p = cvtype::kHeaderSize;
    while (SkipPadding(list, p)) {
        uint16_t leaf = list.U16(p);
        if (leaf != cvtype::kEnumeratorOld && leaf != cvtype::kEnumerator) return;
        // The value is cut to 32 bits: leaf 0x8001 with 0xFFFF gives -1, and the 64-bit kinds give
        // 0.
        CvNumeric value = ReadNumericLeaf(list, p + cvtype::kEnumeratorValue);
        uint32_t used = 0;
        // Old enumerators carry length-prefixed names, the newer kind NUL-terminated ones.
        std::string name = ReadName(list, p + cvtype::kEnumeratorValue + value.size, leaf == cvtype::kEnumeratorOld, &used);
        enumType->AddEnumerator(name, static_cast<int32_t>(value.value), true, true);
        uint64_t next = p + cvtype::kEnumeratorValue + value.size + used;
        if (next <= p || next > list.Size()) return;
        p = next;
    }
}
