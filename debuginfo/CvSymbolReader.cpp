/*
 * Walks a block of CodeView symbol records and turns each known kind into registry objects:
 * compilands, functions with their lines, nested blocks, frame and register locals, global data,
 * constants, typedefs, thunks, labels and publics. One ReaderState per call holds the current
 * compiland, function and innermost block, plus a pending local whose def-range records must
 * follow it directly. Type indices are resolved through the type reader's lookup. Segment and
 * offset pairs become addresses through the host, which also adopts each new compiland and finds
 * the compiland that owns a public.
 */
#include "debuginfo/CvSymbolReader.h"

#include <optional>
#include <string>

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/CvNumeric.h"
#include "debuginfo/CvSymbolLayout.h"
#include "debuginfo/CvTypeReader.h"
#include "messages/zMessage.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

// Passed as the length of publics, and of the functions made from them, because their records
// carry no size.
constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;

// A local record and the def-range records that follow it. `open` while
// its ranges may follow; `placed` once one of them made its frame variable;
// `skipped` for a local that gets no variable (one of an inlined function,
// or one read outside a procedure).
struct PendingLocal {
    bool open = false;
    bool placed = false;
    bool skipped = false;
    // Resolved only when one of its ranges places the local.
    uint32_t typeIndex = 0;
    bool parameter = false;
    std::string name;
};

// The reader's state while one block of symbols is read. `inlineDepth`
// counts the inline sites open in the procedure: they close with their own
// end record and leave the block nesting alone.
struct ReaderState {
    // Null until an object-name record, or a module name with an obj, dll or tmp extension, makes
    // one. Records read before that pass a null compiland to the registry.
    vSymTypeCompiland* compiland = nullptr;
    vSymTypeFunction* function = nullptr;
    // The innermost open block of the current function; null at the function's top scope.
    vSymTypeBlock* block = nullptr;
    PendingLocal local;
    uint32_t inlineDepth = 0;
};

// The span 0x113F to 0x1145 also holds kinds with no case here. They keep a pending local open,
// and FixedSize gives them 0.
bool IsDefRange(uint16_t kind) { return kind >= cvsym::kDefRangeFirst && kind <= cvsym::kDefRangeLast; }

// A def-range with a range: past its fixed part only whole gaps follow.
bool GapsFit(ByteView r, uint16_t kind) {
    if (kind != cvsym::kDefRangeFramePointerRelative && kind != cvsym::kDefRangeRegisterRelative) return true;
    // The loop has already checked r.Size() against FixedSize. Example: a frame-pointer-relative
    // range has a fixed part of 4+4+8 = 16 bytes, so a 24-byte record holds two gaps, while a
    // 22-byte record leaves 2 stray bytes and fails.
    return (r.Size() - cvsym::FixedSize(kind)) % cvsym::kDefRangeGapSize == 0;
}

// The frame offset a def-range gives its local, or nothing when the range is
// no place in the ebp-based frame: a register, a stack-pointer based slot,
// or a later member of a structure whose members were spilled apart.
std::optional<int32_t> FrameOffsetOfRange(ByteView r, uint16_t kind) {
    // The frame-pointer kinds give their offset directly, whatever the frame register.
    if (kind == cvsym::kDefRangeFramePointerRelative || kind == cvsym::kDefRangeFramePointerRelativeFullScope)
        return static_cast<int32_t>(r.U32(cvsym::kDefRangeFrameOffset));
    if (kind == cvsym::kDefRangeRegisterRelative && !cvsym::IsBaseRegister(r.U16(cvsym::kDefRangeRegister))) {
        gMessage.Message(kMsgWarn, text::Format("CodeView: Def-range relative to unknown register %u",
                                                unsigned(r.U16(cvsym::kDefRangeRegister))));
        return std::nullopt;
    }
    // Base registers other than ebp, and nonzero member offsets, give nothing. Flags 0x0041 give
    // member offset 4 and are passed over; flags 0x0001 give offset 0, which is kept.
    if (kind != cvsym::kDefRangeRegisterRelative || r.U16(cvsym::kDefRangeRegister) != cvsym::kRegisterEbp ||
        cvsym::MemberOffsetInParent(r.U16(cvsym::kDefRangeRegisterFlags)) != 0)
        return std::nullopt;
    return static_cast<int32_t>(r.U32(cvsym::kDefRangeRegisterOffset));
}

// Names are NUL-terminated in the 0x11xx kinds and length-prefixed in all others.
bool LengthPrefixed(uint16_t kind) { return (kind & 0xFF00) != 0x1100; }

bool IsCompilandExtension(const std::string& name) {
    // Only the text after the last dot counts, compared in lower case: "a.OBJ" matches,
    // "x.obj.map" and a name with no dot do not.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = text::ToLower(std::string_view(name).substr(dot + 1));
    return extension == "obj" || extension == "dll" || extension == "tmp";
}

}  // namespace

void CvSymbolReader::ReadSymbols(ByteView data, uint32_t start, uint32_t end, const CvLineContext* lines,
                                  bool moduleSubsection, const std::string& moduleName) {
    ReaderState state;
    // The walk stops at `end` or at the data's end, whichever comes first.
    uint64_t limit = std::min<uint64_t>(end, data.Size());
    auto type = [&](uint32_t index) { return types_.LookupType(index); };
    // Procedures look through the pairs of their line entry; a damaged
    // stream whose procedures all share one large entry is cut short.
    uint64_t pairBudget = uint64_t(data.Size()) * 64 + (uint64_t(1) << 20);
    bool pairBudgetWarned = false;
    auto address = [&](uint32_t segment, uint32_t offset) { return host_.SegmentOffsetToAddress(segment, offset); };

    // Four bytes are needed for the length and the kind.
    for (uint64_t p = start; p + 4 <= limit;) {
        uint64_t length = data.U16(p);
        // The length counts the bytes after its own field. A record running past the limit ends
        // the whole walk instead of being skipped.
        if (p + 2 + length > limit) break;
        ByteView r = data.Sub(p, length + 2);
        p += length + 2;
        // A record of fewer than two bytes has no kind and is passed over.
        if (length < 2) continue;
        uint16_t kind = r.U16(cvsym::kKind);
        // Any record that is not a def-range closes the pending local.
        if (!IsDefRange(kind)) state.local.open = false;  // a local's def-ranges follow it directly
        // Kinds the reader skips have a fixed size of 0 and always pass.
        if (r.Size() < cvsym::FixedSize(kind)) {
            gMessage.Message(kMsgWarn, text::Format("CodeView: Truncated symbol record 0x%04X (%u bytes)", kind,
                                                    unsigned(r.Size())));
            continue;
        }
        bool lp = LengthPrefixed(kind);
        auto name = [&](uint64_t offset) { return ReadName(r, offset, lp); };
        // A stream without its object-name record: the module list names the compiland.
        bool namesObject = kind == cvsym::kObjectNameOld || kind == cvsym::kObjectName;
        // At most one compiland per call is made this way, since state.compiland is then set.
        if (!state.compiland && !namesObject && IsCompilandExtension(moduleName)) {
            state.compiland = registry_.CreateCompiland(static_cast<uint32_t>(registry_.AddModuleName(moduleName, "")));
            host_.AdoptCompiland(state.compiland);
        }

        switch (kind) {
            case cvsym::kObjectNameOld: case cvsym::kObjectName: {
                std::string objectName = name(cvsym::kObjectNameName);
                // An object name without those extensions leaves the current compiland in place.
                if (!IsCompilandExtension(objectName)) break;
                uint32_t moduleIndex = static_cast<uint32_t>(registry_.AddModuleName(objectName, ""));
                // When the module index matches the current compiland, no second one is made for
                // the same module.
                if (!state.compiland || state.compiland->moduleIndex != moduleIndex) {
                    state.compiland = registry_.CreateCompiland(moduleIndex);
                    host_.AdoptCompiland(state.compiland);
                }
                break;
            }
            case cvsym::kLocalProcedureOld: case cvsym::kGlobalProcedureOld: case cvsym::kLocalProcedure:
            case cvsym::kGlobalProcedure: case cvsym::kLocalProcedureZ: case cvsym::kGlobalProcedureZ: {
                // Old kinds, below 0x1000, keep 16-bit type indices and put offset and segment
                // before the type.
                bool old = kind < 0x1000;
                uint32_t codeLength = r.U32(cvsym::kProcCodeLength), debugStart = r.U32(cvsym::kProcDebugStart),
                         debugEnd = r.U32(cvsym::kProcDebugEnd);
                uint32_t typeIndex = old ? r.U16(cvsym::kProcTypeOld) : r.U32(cvsym::kProcType);
                uint32_t offset = old ? r.U32(cvsym::kProcOffsetOld) : r.U32(cvsym::kProcOffset);
                uint16_t segment = old ? r.U16(cvsym::kProcSegmentOld) : r.U16(cvsym::kProcSegment);
                std::string functionName = name(old ? cvsym::kProcNameOld : cvsym::kProcName);
                state.function = registry_.CreateFunction(state.compiland, functionName, address(segment, offset),
                                                          codeLength, type(typeIndex), true, true);
                // A procedure record starts a fresh scope, dropping any block or inline site left
                // open.
                state.block = nullptr;
                state.inlineDepth = 0;
                // The line entry is found by the procedure's start segment and offset.
                const CvLineEntry* entry = lines ? lines->Find(segment, offset) : nullptr;
                // An entry larger than the budget still left is dropped. Only one warning is given
                // per block.
                if (entry && entry->offsets.size() > pairBudget) {
                    if (!pairBudgetWarned)
                        gMessage.Message(kMsgWarn, "Lines: Procedures share line entries beyond the size of their symbols");
                    pairBudgetWarned = true;
                    entry = nullptr;
                }
                if (entry) {
                    pairBudget -= entry->offsets.size();
                    for (size_t i = 0; i < entry->offsets.size(); ++i) {
                        uint32_t at = entry->offsets[i];
                        // Only pairs inside [offset, offset+codeLength) are added, relative to the
                        // start. With offset 0x1000 and length 0x20, a pair at 0x1010 becomes line
                        // offset 0x10, while one at 0x1020 is left out.
                        if (at >= offset && uint64_t(at) < uint64_t(offset) + codeLength)
                            state.function->AddLine(static_cast<uint32_t>(entry->fileIndex), entry->lines[i],
                                                    at - offset);
                    }
                }
                // These use the same {1, 0, value} form that labels use for offsets from the
                // function's start.
                const LocationWords start = {1, 0, debugStart}, finish = {1, 0, debugEnd};
                state.function->AddHierarchyPoint(kTagFuncDebugStart, start);
                state.function->AddHierarchyPoint(kTagFuncDebugEnd, finish);
                break;
            }
            case cvsym::kBlockOld: case cvsym::kBlock: {
                // Blocks outside a function are ignored.
                if (!state.function) break;
                uint32_t blockAddress = address(r.U16(cvsym::kBlockSegment), r.U32(cvsym::kBlockOffset));
                // The new block nests under the current one, or under the function when none is
                // open.
                state.block = state.function->AddBlock(state.block, blockAddress, r.U32(cvsym::kBlockLength), true);
                break;
            }
            case cvsym::kEnd: {  // of a block or function
                // An end record closes the innermost block first, moving to its parent block or
                // back to the function scope. The function itself closes only when no block is
                // open. Inline sites close with their own end kind, so they do not disturb this.
                if (state.block) {
                    vSymType* parent = state.block->parent;
                    state.block = parent && parent->tag == kTagBlock ? static_cast<vSymTypeBlock*>(parent) : nullptr;
                } else if (state.function) {
                    state.function->MarkLineBounds();
                    state.function = nullptr;
                    state.inlineDepth = 0;
                }
                break;
            }
            case cvsym::kInlineSite: case cvsym::kInlineSite2: {
                // Inline sites outside a function are not counted.
                if (state.function) ++state.inlineDepth;
                break;
            }
            case cvsym::kInlineSiteEnd: {
                // Surplus end records leave the depth at zero.
                if (state.inlineDepth > 0) --state.inlineDepth;
                break;
            }
            case cvsym::kFrameRelativeOld: case cvsym::kFrameRelative: case cvsym::kFrameRelativeZ:
            case cvsym::kRegisterRelativeZ: {
                if (!state.function) break;
                bool old = kind == cvsym::kFrameRelativeOld, registerRelative = kind == cvsym::kRegisterRelativeZ;
                // A positive offset makes a parameter. Zero and negative offsets make locals.
                int32_t offset = static_cast<int32_t>(r.U32(cvsym::kFrameOffset));
                uint32_t typeIndex = old ? r.U16(cvsym::kFrameType) : r.U32(cvsym::kFrameType);
                std::string variable = name(old                ? cvsym::kFrameNameOld
                                            : registerRelative ? cvsym::kRegisterRelativeName
                                                               : cvsym::kFrameName);
                // Register-relative records are still placed as frame offsets, with a warning
                // naming the register code.
                if (registerRelative)
                    gMessage.Message(kMsgWarn,
                                     text::Format("Snarf: Supposed stack variable %s (%u)", variable.c_str(),
                                                  unsigned(r.U16(cvsym::kRegisterRelativeRegister))));
                const LocationWords location = {3, 0, static_cast<uint32_t>(offset)};
                state.function->AddLocal(offset > 0 ? kDataParam : kDataLocal, location, state.block,
                                         type(typeIndex), variable, true);
                break;
            }
            case cvsym::kLocal: {
                // A local of a function inlined here is no variable of the
                // procedure: its ranges are read and passed over.
                state.local = {true, false, !state.function || state.inlineDepth > 0, r.U32(cvsym::kLocalType),
                               (r.U16(cvsym::kLocalFlags) & cvsym::kLocalIsParameter) != 0, name(cvsym::kLocalName)};
                break;
            }
            case cvsym::kDefRangeFramePointerRelative: case cvsym::kDefRangeFramePointerRelativeFullScope:
            case cvsym::kDefRangeRegisterRelative: {
                // The first range in the ebp-based frame makes the local the
                // variable a frame-relative record would give; other ranges
                // are passed over.
                if (!state.local.open) {
                    gMessage.Message(kMsgWarn, text::Format("CodeView: Def-range record 0x%04X without a local", kind));
                    break;
                }
                // Ranges are checked for whole gaps even when the local is already placed or
                // skipped.
                if (!GapsFit(r, kind)) {
                    gMessage.Message(kMsgWarn, text::Format("CodeView: Def-range record 0x%04X ends inside a gap (%u "
                                                            "bytes)",
                                                            kind, unsigned(r.Size())));
                    break;
                }
                if (state.local.placed || state.local.skipped) break;
                std::optional<int32_t> offset = FrameOffsetOfRange(r, kind);
                if (!offset) break;
                // Set before the check below, so a local left out there is not placed by a later
                // range either.
                state.local.placed = true;
                // Above the frame lie the parameters: a local not flagged as
                // one is found there only where the compiler reuses a
                // parameter's slot, and is left out so the slot keeps the
                // parameter's name.
                bool above = *offset > 0;
                if (above && !state.local.parameter) break;
                const LocationWords location = {3, 0, static_cast<uint32_t>(*offset)};
                state.function->AddLocal(above ? kDataParam : kDataLocal, location, state.block,
                                         type(state.local.typeIndex), state.local.name, true);
                break;
            }
            case cvsym::kRegisterOld: case cvsym::kRegister: case cvsym::kRegisterZ: {
                if (!state.function) break;
                bool old = kind == cvsym::kRegisterOld;
                uint32_t typeIndex = old ? r.U16(cvsym::kRegisterType) : r.U32(cvsym::kRegisterType);
                uint16_t reg = old ? r.U16(cvsym::kRegisterRegisterOld) : r.U16(cvsym::kRegisterRegister);
                // Register variables always become locals, with the register code in the
                // location's second word.
                const LocationWords location = {2, reg, 0};
                state.function->AddLocal(kDataLocal, location, state.block, type(typeIndex),
                                         name(old ? cvsym::kRegisterNameOld : cvsym::kRegisterName), true);
                break;
            }
            case cvsym::kLocalDataOld: case cvsym::kGlobalDataOld: case cvsym::kLocalData: case cvsym::kGlobalData:
            case cvsym::kLocalDataZ: case cvsym::kGlobalDataZ: {
                bool old = kind < 0x1000;
                uint32_t typeIndex = old ? r.U16(cvsym::kDataTypeOld) : r.U32(cvsym::kDataType);
                uint32_t offset = old ? r.U32(cvsym::kDataOffsetOld) : r.U32(cvsym::kDataOffset);
                uint16_t segment = old ? r.U16(cvsym::kDataSegmentOld) : r.U16(cvsym::kDataSegment);
                std::string dataName = name(old ? cvsym::kDataNameOld : cvsym::kDataName);
                // Data records without a name make no object.
                if (dataName.empty()) break;
                // Local-data kinds are created as static (1), global ones as 0.
                bool isStatic = kind == cvsym::kLocalDataOld || kind == cvsym::kLocalData || kind == cvsym::kLocalDataZ;
                registry_.CreateGlobalData(state.compiland, dataName, isStatic ? 1 : 0, address(segment, offset),
                                           type(typeIndex), true);
                break;
            }
            case cvsym::kConstantOld: case cvsym::kConstant: case cvsym::kConstantZ: {
                bool old = kind == cvsym::kConstantOld;
                uint32_t typeIndex = old ? r.U16(cvsym::kConstantType) : r.U32(cvsym::kConstantType);
                uint64_t valueAt = old ? cvsym::kConstantValueOld : cvsym::kConstantValue;
                CvNumeric value = ReadNumericLeaf(r, valueAt);
                const uint32_t variant[4] = {kVariantInt32, 0, value.value, 0};
                // The name follows the numeric leaf. A first word of 5 gives value 5 and size 2,
                // so the name starts at valueAt+2. Only the 32-bit value is stored, as an Int32
                // variant.
                registry_.CreateConstant(state.compiland, name(valueAt + value.size), type(typeIndex), variant, true,
                                         true);
                break;
            }
            case cvsym::kUserTypeOld: case cvsym::kUserType: case cvsym::kUserTypeZ: {
                bool old = kind == cvsym::kUserTypeOld;
                // Typedefs are created with no compiland.
                registry_.CreateTypedef(type(old ? r.U16(cvsym::kUserTypeType) : r.U32(cvsym::kUserTypeType)),
                                        name(old ? cvsym::kUserTypeNameOld : cvsym::kUserTypeName), true);
                break;
            }
            case cvsym::kThunkOld: case cvsym::kThunk: {
                // The ordinal is one byte and the length 16 bits.
                registry_.CreateThunk(state.compiland, name(cvsym::kThunkName), r.U8(cvsym::kThunkOrdinal),
                                      address(r.U16(cvsym::kThunkSegment), r.U32(cvsym::kThunkOffset)),
                                      r.U16(cvsym::kThunkLength), true);
                break;
            }
            case cvsym::kLabelOld: case cvsym::kLabel: {
                uint32_t labelAddress = address(r.U16(cvsym::kLabelSegment), r.U32(cvsym::kLabelOffset));
                // Inside a function, a label becomes a point at its offset from the function's
                // address. Outside one, it becomes a registry label.
                if (state.function) {
                    const LocationWords location = {1, 0, labelAddress - state.function->address};
                    state.function->AddHierarchyPoint(kTagLabel, location, name(cvsym::kLabelName));
                } else {
                    registry_.CreateLabel(state.compiland, name(cvsym::kLabelName), labelAddress);
                }
                break;
            }
            case cvsym::kPublicOld: case cvsym::kPublic: case cvsym::kPublicZ: {
                bool old = kind == cvsym::kPublicOld;
                // Old publics carry no flags and get 0.
                uint32_t flags = old ? 0 : r.U32(cvsym::kPublicFlags);
                uint32_t offset = old ? r.U32(cvsym::kDataOffsetOld) : r.U32(cvsym::kDataOffset);
                uint16_t segment = old ? r.U16(cvsym::kDataSegmentOld) : r.U16(cvsym::kDataSegment);
                std::string publicName = name(old ? cvsym::kDataNameOld : cvsym::kDataName);
                uint32_t publicAddress = address(segment, offset);
                // Publics in a module subsection stay publics with their flags. Elsewhere, one
                // inside a known compiland becomes a function in segment 1 or global data in other
                // segments, with no type. Any other becomes a public with its flags dropped.
                if (moduleSubsection) {
                    registry_.CreatePublic(flags, publicName, publicAddress, kUnknownLength);
                } else if (vSymTypeCompiland* owner = host_.CompilandContaining(publicAddress)) {
                    if (segment == 1)
                        registry_.CreateFunction(owner, publicName, publicAddress, kUnknownLength, nullptr, false,
                                                 false);
                    else
                        registry_.CreateGlobalData(owner, publicName, 0, publicAddress, nullptr, false);
                } else {
                    registry_.CreatePublic(0, publicName, publicAddress, kUnknownLength);
                }
                break;
            }
            // These records leave the state alone, apart from closing a pending local.
            default: break;  // references, compile flags, alignment and every unlisted kind
        }
    }
}
