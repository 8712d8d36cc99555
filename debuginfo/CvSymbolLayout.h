// The symbol record kinds the reader knows and the offsets of their fields.
// Offsets count from the record's start, its 16-bit length; the kind follows
// at 2. "Old" kinds carry 16-bit type indices, the 0x10xx kinds 32-bit ones
// with length-prefixed names, the 0x11xx kinds NUL-terminated names.
#pragma once

#include <cstdint>

namespace cvsym {

enum Kind : uint16_t {
    kCompileFlagsOld = 0x0001,
    kRegisterOld = 0x0002,
    kConstantOld = 0x0003,
    kUserTypeOld = 0x0004,
    kEnd = 0x0006,
    kObjectNameOld = 0x0009,
    kFrameRelativeOld = 0x0200,
    kLocalDataOld = 0x0201,
    kGlobalDataOld = 0x0202,
    kPublicOld = 0x0203,
    kLocalProcedureOld = 0x0204,
    kGlobalProcedureOld = 0x0205,
    kThunkOld = 0x0206,
    kBlockOld = 0x0207,
    kLabelOld = 0x0209,
    kRegister = 0x1001,
    kConstant = 0x1002,
    kUserType = 0x1003,
    kFrameRelative = 0x1006,
    kLocalData = 0x1007,
    kGlobalData = 0x1008,
    kPublic = 0x1009,
    kLocalProcedure = 0x100A,
    kGlobalProcedure = 0x100B,
    kObjectName = 0x1101,
    kThunk = 0x1102,
    kBlock = 0x1103,
    kLabel = 0x1105,
    kRegisterZ = 0x1106,
    kConstantZ = 0x1107,
    kUserTypeZ = 0x1108,
    kFrameRelativeZ = 0x110B,
    kLocalDataZ = 0x110C,
    kGlobalDataZ = 0x110D,
    kPublicZ = 0x110E,
    kLocalProcedureZ = 0x110F,
    kGlobalProcedureZ = 0x1110,
    kRegisterRelativeZ = 0x1111,
    // A local described by the def-range records that follow it.
    kLocal = 0x113E,
    kDefRangeFirst = 0x113F,
    kDefRangeFramePointerRelative = 0x1142,
    kDefRangeFramePointerRelativeFullScope = 0x1144,
    kDefRangeRegisterRelative = 0x1145,
    kDefRangeLast = 0x1145,
    // The records of a function inlined into the procedure: its locals
    // belong to the inlined function, not to the procedure's scope.
    kInlineSite = 0x114D,
    kInlineSiteEnd = 0x114E,
    kInlineSite2 = 0x115D,
};

constexpr uint64_t kLength = 0;
constexpr uint64_t kKind = 2;
constexpr uint64_t kHeaderSize = 4;  // length and kind

// Object name: signature, name.
constexpr uint64_t kObjectNameName = 8;

// Procedure: parent, end, next, code length, debug start, debug end, then
// type, offset, segment (old: offset, segment, type), flags, name.
constexpr uint64_t kProcCodeLength = 16;
constexpr uint64_t kProcDebugStart = 20;
constexpr uint64_t kProcDebugEnd = 24;
constexpr uint64_t kProcOffsetOld = 28, kProcSegmentOld = 32, kProcTypeOld = 34, kProcNameOld = 37;
constexpr uint64_t kProcType = 28, kProcOffset = 32, kProcSegment = 36, kProcName = 39;

// Block: parent, end, length, offset, segment, name.
constexpr uint64_t kBlockLength = 12, kBlockOffset = 16, kBlockSegment = 20, kBlockName = 22;

// Frame-relative variable: offset, type, name; register-relative: offset,
// type, register, name.
constexpr uint64_t kFrameOffset = 4, kFrameType = 8;
constexpr uint64_t kFrameNameOld = 10, kFrameName = 12;
constexpr uint64_t kRegisterRelativeRegister = 12, kRegisterRelativeName = 14;

// Local: type, flags, name; the flag bit 0 marks a parameter.
constexpr uint64_t kLocalType = 4, kLocalFlags = 8, kLocalName = 10;
constexpr uint16_t kLocalIsParameter = 0x0001;

// Def-ranges of a local in the frame. Frame-pointer relative: offset, then
// the range (offset u32, section u16, length u16) unless it covers the whole
// scope. Register relative: register, flags (bit 0 a spilled member of a
// structure, bits 4-15 that member's offset), offset, range.
constexpr uint64_t kDefRangeFrameOffset = 4;
constexpr uint64_t kDefRangeRangeSize = 8;
constexpr uint64_t kDefRangeRegister = 4, kDefRangeRegisterFlags = 6, kDefRangeRegisterOffset = 8;
constexpr uint16_t kRegisterEbp = 22;  // the CodeView code of ebp
// The registers a local's home can be relative to: the 32-bit general
// registers and the virtual frame of a realigned stack.
constexpr uint16_t kRegisterEax = 17, kRegisterEdi = 24, kRegisterVirtualFrame = 30006;
constexpr bool IsBaseRegister(uint16_t reg) {
    return (reg >= kRegisterEax && reg <= kRegisterEdi) || reg == kRegisterVirtualFrame;
}
// A ranged def-range ends in gaps of four bytes each (offset u16, length u16).
constexpr uint64_t kDefRangeGapSize = 4;
constexpr uint16_t MemberOffsetInParent(uint16_t flags) { return flags >> 4; }

// Register variable: type, register, name.
constexpr uint64_t kRegisterType = 4;
constexpr uint64_t kRegisterRegisterOld = 6, kRegisterNameOld = 8;
constexpr uint64_t kRegisterRegister = 8, kRegisterName = 10;

// Data and public: old offset, segment, type, name; new (type or public
// flags), offset, segment, name.
constexpr uint64_t kDataOffsetOld = 4, kDataSegmentOld = 8, kDataTypeOld = 10, kDataNameOld = 12;
constexpr uint64_t kDataType = 4, kDataOffset = 8, kDataSegment = 12, kDataName = 14;
constexpr uint64_t kPublicFlags = 4;

// Constant: type, numeric value (at least its 2-byte leaf), name.
constexpr uint64_t kConstantType = 4;
constexpr uint64_t kConstantValueOld = 6, kConstantValue = 8;
constexpr uint64_t kNumericLeafSize = 2;

// User type: type, name.
constexpr uint64_t kUserTypeType = 4;
constexpr uint64_t kUserTypeNameOld = 6, kUserTypeName = 8;

// Thunk: parent, end, next, offset, segment, length, ordinal, name.
constexpr uint64_t kThunkOffset = 16, kThunkSegment = 20, kThunkLength = 22, kThunkOrdinal = 24, kThunkName = 25;

// Label: offset, segment, flags, name.
constexpr uint64_t kLabelOffset = 4, kLabelSegment = 8, kLabelName = 11;

// The bytes a record of `kind` must hold before its fields are read: its
// fixed part up to the name. 0 for a kind the reader skips.
constexpr uint64_t FixedSize(uint16_t kind) {
    switch (kind) {
        case kObjectNameOld: case kObjectName: return kObjectNameName;
        case kLocalProcedureOld: case kGlobalProcedureOld: return kProcNameOld;
        case kLocalProcedure: case kGlobalProcedure: case kLocalProcedureZ: case kGlobalProcedureZ: return kProcName;
        case kBlockOld: case kBlock: return kBlockName;
        case kEnd: return kHeaderSize;
        case kFrameRelativeOld: return kFrameNameOld;
        case kFrameRelative: case kFrameRelativeZ: return kFrameName;
        case kRegisterRelativeZ: return kRegisterRelativeName;
        case kLocal: return kLocalName;
        case kDefRangeFramePointerRelative: return kDefRangeFrameOffset + 4 + kDefRangeRangeSize;
        case kDefRangeFramePointerRelativeFullScope: return kDefRangeFrameOffset + 4;
        case kDefRangeRegisterRelative: return kDefRangeRegisterOffset + 4 + kDefRangeRangeSize;
        case kRegisterOld: return kRegisterNameOld;
        case kRegister: case kRegisterZ: return kRegisterName;
        case kLocalDataOld: case kGlobalDataOld: case kPublicOld: return kDataNameOld;
        case kLocalData: case kGlobalData: case kLocalDataZ: case kGlobalDataZ: case kPublic: case kPublicZ:
            return kDataName;
        case kConstantOld: return kConstantValueOld + kNumericLeafSize;
        case kConstant: case kConstantZ: return kConstantValue + kNumericLeafSize;
        case kUserTypeOld: return kUserTypeNameOld;
        case kUserType: case kUserTypeZ: return kUserTypeName;
        case kThunkOld: case kThunk: return kThunkName;
        case kLabelOld: case kLabel: return kLabelName;
        default: return 0;
    }
}

}  // namespace cvsym
