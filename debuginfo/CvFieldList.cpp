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
    while (position < list.Size()) {
        uint8_t byte = list.U8(position);
        if (byte < 0xF0) return list.Fits(position, 2);
        position += (byte & 0x0F) ? (byte & 0x0F) : 1;
    }
    return false;
}

vSymTypeUDT* AsUdtObject(vSymType* type) {
    return type && type->tag == kTagUDT ? static_cast<vSymTypeUDT*>(type) : nullptr;
}

bool IntroducesVirtual(uint32_t property) { return property == kMethodIntroVirtual || property == kMethodPureIntroVirtual; }

}  // namespace

void vCvTypeReader::AddMember(vSymTypeUDT* udt, const std::string& name, uint32_t typeIndex, uint32_t offset,
                              uint16_t attribute, bool isStatic) {
    vSymType* type = GetType(typeIndex);
    uint64_t bitOffset = uint64_t(offset) * 8;
    uint64_t bitLength = 0;
    ByteView record = GetTypeRecord(typeIndex);
    uint16_t leaf = record.U16(cvtype::kLeafKind);
    if (leaf == 0x1205 || leaf == 0x0206) {
        bool wide = leaf == 0x1205;
        type = GetType(wide ? record.U32(cvtype::kBitFieldType) : record.U16(cvtype::kBitFieldTypeOld));
        bitLength = record.U8(wide ? cvtype::kBitFieldLength : cvtype::kBitFieldLengthOld);
        bitOffset += record.U8(wide ? cvtype::kBitFieldPosition : cvtype::kBitFieldPositionOld);
    } else {
        bitLength = uint64_t(SizeOf(type)) * 8;
    }
    if (!type) return;
    udt->AddMember(name, type, static_cast<uint32_t>(bitOffset), static_cast<uint32_t>(bitLength), attribute & 3u,
                   isStatic, true, true);
}

void vCvTypeReader::ReadFieldList(vSymTypeUDT* udt, uint32_t listIndex) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t listLeaf = list.U16(cvtype::kLeafKind);
    if ((listLeaf != 0x0204 && listLeaf != 0x1203) || !SpendOnList(list)) return;
    int32_t running = -4;  // the vtable offset of methods that give none
    uint64_t p = cvtype::kHeaderSize;
    while (SkipPadding(list, p)) {
        uint16_t leaf = list.U16(p);
        uint64_t next = 0;
        uint32_t used = 0;
        switch (leaf) {
            case 0x0400: case 0x1400: {  // base class
                bool wide = leaf == 0x1400;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                CvNumeric offset = ReadNumericLeaf(list, at);
                running = static_cast<int32_t>(offset.value);
                udt->AddBaseClass(AsUdtObject(GetType(type)), attribute, offset.value);
                next = at + offset.size;
                break;
            }
            case 0x0401: case 0x0402: case 0x1401: case 0x1402: {  // virtual base class
                bool wide = leaf >= 0x1000;
                uint32_t base =
                    wide ? list.U32(p + cvtype::kVirtualBaseType) : list.U16(p + cvtype::kVirtualBaseTypeOld);
                uint32_t pointerType =
                    wide ? list.U32(p + cvtype::kVirtualBasePointer) : list.U16(p + cvtype::kVirtualBasePointerOld);
                uint16_t attribute = wide ? list.U16(p + cvtype::kVirtualBaseAttribute)
                                          : list.U16(p + cvtype::kVirtualBaseAttributeOld);
                uint64_t at = p + (wide ? cvtype::kVirtualBaseOffsets : cvtype::kVirtualBaseOffsetsOld);
                CvNumeric pointerOffset = ReadNumericLeaf(list, at);
                CvNumeric baseIndex = ReadNumericLeaf(list, at + pointerOffset.size);
                running = static_cast<int32_t>(baseIndex.value);
                vSymTypeBaseClass* added = udt->AddBaseClass(AsUdtObject(GetType(base)), attribute, baseIndex.value);
                if (added) {
                    added->vbptrType = GetType(pointerType);
                    added->vbptrOffset = static_cast<int32_t>(pointerOffset.value);
                    added->indirect = (leaf == 0x0402 || leaf == 0x1402) ? 1 : 0;
                }
                next = at + pointerOffset.size + baseIndex.size;
                break;
            }
            case 0x0404: case 0x1403: {  // friend function
                bool wide = leaf == 0x1403;
                uint32_t type = wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld);
                uint64_t at = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                std::string name = ReadLengthPrefixedName(list, at, &used);
                udt->AddFriend(GetType(type), name, true);
                next = at + used;
                break;
            }
            case 0x040B: case 0x140A: {  // friend class
                bool wide = leaf == 0x140A;
                udt->AddFriend(GetType(wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld)),
                               true);
                next = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                break;
            }
            case 0x0406: case 0x1405: case 0x150D: {  // member
                bool wide = leaf != 0x0406;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                CvNumeric offset = ReadNumericLeaf(list, at);
                running = static_cast<int32_t>(offset.value);
                std::string name = ReadName(list, at + offset.size, leaf != 0x150D, &used);
                AddMember(udt, name, type, offset.value, attribute, false);
                next = at + offset.size + used;
                break;
            }
            case 0x0407: case 0x1406: case 0x150E: {  // static member
                bool wide = leaf != 0x0407;
                uint32_t type = wide ? list.U32(p + cvtype::kMemberType) : list.U16(p + cvtype::kMemberTypeOld);
                uint16_t attribute =
                    wide ? list.U16(p + cvtype::kMemberAttribute) : list.U16(p + cvtype::kMemberAttributeOld);
                uint64_t at = p + (wide ? cvtype::kMemberOffset : cvtype::kMemberOffsetOld);
                std::string name = ReadName(list, at, leaf != 0x150E, &used);
                AddMember(udt, name, type, 0, attribute, true);
                next = at + used;
                break;
            }
            case 0x0408: case 0x1407: case 0x150F: {  // overloaded method (method list)
                bool wide = leaf != 0x0408;
                uint32_t count = list.U16(p + cvtype::kMethodsCount);
                uint32_t methodList = wide ? list.U32(p + cvtype::kMethodsList) : list.U16(p + cvtype::kMethodsList);
                uint64_t at = p + (wide ? cvtype::kMethodsName : cvtype::kMethodsNameOld);
                std::string name = ReadName(list, at, leaf != 0x150F, &used);
                ReadMethodList(udt, methodList, count, name);
                next = at + used;
                break;
            }
            case 0x040C: case 0x140B: case 0x1511: {  // one method
                bool wide = leaf != 0x040C;
                uint16_t attribute = list.U16(p + cvtype::kOneMethodAttribute);
                uint32_t type = wide ? list.U32(p + cvtype::kOneMethodType) : list.U16(p + cvtype::kOneMethodType);
                uint64_t at = p + (wide ? cvtype::kOneMethodName : cvtype::kOneMethodNameOld);
                uint32_t property = (attribute >> 2) & 7;
                int32_t vtableOffset = running;
                if (IntroducesVirtual(property)) {
                    vtableOffset = static_cast<int32_t>(list.U32(at));
                    at += 4;
                } else if (property == kMethodPureVirtual) {
                    vtableOffset = running + 4;
                }
                if (property == kMethodPureVirtual || IntroducesVirtual(property)) running = vtableOffset;
                std::string name = ReadName(list, at, leaf != 0x1511, &used);
                udt->AddMethod(name, GetType(type), property, attribute & 3u, vtableOffset, true);
                next = at + used;
                break;
            }
            case 0x0409: case 0x040E: case 0x1408: case 0x140D: case 0x1510: {  // nested type
                bool extended = leaf == 0x040E || leaf == 0x140D;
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
                uint32_t access = extended ? (list.U16(p + cvtype::kNestedAttribute) & 3u) : 1u;
                std::string name = ReadName(list, at, leaf != 0x1510, &used);
                udt->AddNested(name, GetType(type), access, true);
                next = at + used;
                break;
            }
            case 0x040A: case 0x1409: {  // virtual function table pointer
                bool wide = leaf == 0x1409;
                udt->AddVTable(GetType(wide ? list.U32(p + cvtype::kFriendType) : list.U16(p + cvtype::kFriendTypeOld)),
                               true);
                next = p + (wide ? cvtype::kFriendEnd : cvtype::kFriendEndOld);
                break;
            }
            default:
                gMessage.Message(kMsgWarn, text::Format("FieldList: Unsupported type 0x%04X in UDT field list", leaf));
                return;
        }
        if (next <= p || next > list.Size()) return;  // a subrecord cut by the end of the list
        p = next;
    }
}

void vCvTypeReader::ReadMethodList(vSymTypeUDT* udt, uint32_t listIndex, uint32_t count, const std::string& name) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t leaf = list.U16(cvtype::kLeafKind);
    if ((leaf != 0x0207 && leaf != 0x1206) || !SpendOnList(list)) return;
    bool wide = leaf == 0x1206;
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

void vCvTypeReader::ReadEnumerators(vSymTypeEnum* enumType, uint32_t listIndex) {
    ByteView list = GetTypeRecord(listIndex);
    uint16_t listLeaf = list.U16(cvtype::kLeafKind);
    if ((listLeaf != 0x0204 && listLeaf != 0x1203) || !SpendOnList(list)) return;
    uint64_t p = cvtype::kHeaderSize;
    while (SkipPadding(list, p)) {
        uint16_t leaf = list.U16(p);
        if (leaf != 0x0403 && leaf != 0x1502) return;
        CvNumeric value = ReadNumericLeaf(list, p + cvtype::kEnumeratorValue);
        uint32_t used = 0;
        std::string name = ReadName(list, p + cvtype::kEnumeratorValue + value.size, leaf == 0x0403, &used);
        enumType->AddEnumerator(name, static_cast<int32_t>(value.value), true, true);
        uint64_t next = p + cvtype::kEnumeratorValue + value.size + used;
        if (next <= p || next > list.Size()) return;
        p = next;
    }
}
