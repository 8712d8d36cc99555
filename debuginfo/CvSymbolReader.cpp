#include "debuginfo/CvSymbolReader.h"

#include <string>

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/CvNumeric.h"
#include "debuginfo/CvTypeReader.h"
#include "host/zMessage.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

namespace {

constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;

// The reader's state while one block of symbols is read.
struct ReaderState {
    vSymTypeCompiland* compiland = nullptr;
    vSymTypeFunction* function = nullptr;
    vSymTypeBlock* block = nullptr;
};

// Names are NUL-terminated in the 0x11xx kinds and length-prefixed in all others.
bool LengthPrefixed(uint16_t kind) { return (kind & 0xFF00) != 0x1100; }

bool IsCompilandExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = text::ToLower(std::string_view(name).substr(dot + 1));
    return extension == "obj" || extension == "dll" || extension == "tmp";
}

}  // namespace

void vCvSymbolReader::ReadSymbols(zByteView data, uint32_t start, uint32_t end, const CvLineContext* lines,
                                  bool moduleSubsection) {
    ReaderState state;
    uint64_t limit = std::min<uint64_t>(end, data.Size());
    auto type = [&](uint32_t index) { return types_.LookupType(index); };
    // Procedures look through the pairs of their line entry; a damaged
    // stream whose procedures all share one large entry is cut short.
    uint64_t pairBudget = uint64_t(data.Size()) * 64 + (uint64_t(1) << 20);
    bool pairBudgetWarned = false;
    auto address = [&](uint32_t segment, uint32_t offset) { return host_.SegmentOffsetToAddress(segment, offset); };

    for (uint64_t p = start; p + 4 <= limit;) {
        uint64_t length = data.U16(p);
        if (p + 2 + length > limit) break;
        zByteView r = data.Sub(p, length + 2);
        p += length + 2;
        if (length < 2) continue;
        uint16_t kind = r.U16(2);
        bool lp = LengthPrefixed(kind);
        auto name = [&](uint64_t offset) { return ReadName(r, offset, lp); };

        switch (kind) {
            case 0x0009: case 0x1101: {  // object name
                std::string objectName = name(8);
                if (!IsCompilandExtension(objectName)) break;
                uint32_t moduleIndex = static_cast<uint32_t>(registry_.AddModuleName(objectName, ""));
                if (!state.compiland || state.compiland->moduleIndex != moduleIndex) {
                    state.compiland = registry_.CreateCompiland(moduleIndex);
                    host_.AdoptCompiland(state.compiland);
                }
                break;
            }
            case 0x0204: case 0x0205: case 0x100A: case 0x100B: case 0x110F: case 0x1110: {  // procedure
                bool old = kind < 0x1000;
                uint32_t codeLength = r.U32(16), debugStart = r.U32(20), debugEnd = r.U32(24);
                uint32_t typeIndex = old ? r.U16(34) : r.U32(28);
                uint32_t offset = old ? r.U32(28) : r.U32(32);
                uint16_t segment = old ? r.U16(32) : r.U16(36);
                std::string functionName = name(old ? 37 : 39);
                state.function = registry_.CreateFunction(state.compiland, functionName, address(segment, offset),
                                                          codeLength, type(typeIndex), true, true);
                state.block = nullptr;
                const CvLineEntry* entry = lines ? lines->Find(segment, offset) : nullptr;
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
                        if (at >= offset && uint64_t(at) < uint64_t(offset) + codeLength)
                            state.function->AddLine(static_cast<uint32_t>(entry->fileIndex), entry->lines[i],
                                                    at - offset);
                    }
                }
                const vLocationWords start = {1, 0, debugStart}, finish = {1, 0, debugEnd};
                state.function->AddHierarchyPoint(kTagFuncDebugStart, start);
                state.function->AddHierarchyPoint(kTagFuncDebugEnd, finish);
                break;
            }
            case 0x0207: case 0x1103: {  // block
                if (!state.function) break;
                uint32_t blockAddress = address(r.U16(20), r.U32(16));
                state.block = state.function->AddBlock(state.block, blockAddress, r.U32(12), true);
                break;
            }
            case 0x0006: {  // end of a block or function
                if (state.block) {
                    vSymType* parent = state.block->parent;
                    state.block = parent && parent->tag == kTagBlock ? static_cast<vSymTypeBlock*>(parent) : nullptr;
                } else if (state.function) {
                    state.function->MarkLineBounds();
                    state.function = nullptr;
                }
                break;
            }
            case 0x0200: case 0x1006: case 0x110B:  // frame-relative variable
            case 0x1111: {                          // register-relative variable
                if (!state.function) break;
                int32_t offset = static_cast<int32_t>(r.U32(4));
                uint32_t typeIndex = kind == 0x0200 ? r.U16(8) : r.U32(8);
                std::string variable = name(kind == 0x0200 ? 10 : kind == 0x1111 ? 14 : 12);
                if (kind == 0x1111)
                    gMessage.Message(kMsgWarn, text::Format("Snarf: Supposed stack variable %s (%u)",
                                                            variable.c_str(), unsigned(r.U16(12))));
                const vLocationWords location = {3, 0, static_cast<uint32_t>(offset)};
                state.function->AddLocal(offset > 0 ? kDataParam : kDataLocal, location, state.block,
                                         type(typeIndex), variable, true);
                break;
            }
            case 0x0002: case 0x1001: case 0x1106: {  // register variable
                if (!state.function) break;
                bool old = kind == 0x0002;
                uint32_t typeIndex = old ? r.U16(4) : r.U32(4);
                uint16_t reg = old ? r.U16(6) : r.U16(8);
                const vLocationWords location = {2, reg, 0};
                state.function->AddLocal(kDataLocal, location, state.block, type(typeIndex), name(old ? 8 : 10),
                                         true);
                break;
            }
            case 0x0201: case 0x0202: case 0x1007: case 0x1008: case 0x110C: case 0x110D: {  // data
                bool old = kind < 0x1000;
                uint32_t typeIndex = old ? r.U16(10) : r.U32(4);
                uint32_t offset = old ? r.U32(4) : r.U32(8);
                uint16_t segment = old ? r.U16(8) : r.U16(12);
                std::string dataName = name(old ? 12 : 14);
                if (dataName.empty()) break;
                bool isStatic = kind == 0x0201 || kind == 0x1007 || kind == 0x110C;
                registry_.CreateGlobalData(state.compiland, dataName, isStatic ? 1 : 0, address(segment, offset),
                                           type(typeIndex), true);
                break;
            }
            case 0x0003: case 0x1002: case 0x1107: {  // constant
                bool old = kind == 0x0003;
                uint32_t typeIndex = old ? r.U16(4) : r.U32(4);
                uint64_t valueAt = old ? 6 : 8;
                CvNumeric value = ReadNumericLeaf(r, valueAt);
                const uint32_t variant[4] = {kVariantInt32, 0, value.value, 0};
                registry_.CreateConstant(state.compiland, name(valueAt + value.size), type(typeIndex), variant, true,
                                         true);
                break;
            }
            case 0x0004: case 0x1003: case 0x1108: {  // user type
                bool old = kind == 0x0004;
                registry_.CreateTypedef(type(old ? r.U16(4) : r.U32(4)), name(old ? 6 : 8), true);
                break;
            }
            case 0x0206: case 0x1102: {  // thunk
                registry_.CreateThunk(state.compiland, name(25), r.U8(24), address(r.U16(20), r.U32(16)), r.U16(22),
                                      true);
                break;
            }
            case 0x0209: case 0x1105: {  // label
                uint32_t labelAddress = address(r.U16(8), r.U32(4));
                if (state.function) {
                    const vLocationWords location = {1, 0, labelAddress - state.function->address};
                    state.function->AddHierarchyPoint(kTagLabel, location, name(11));
                } else {
                    registry_.CreateLabel(state.compiland, name(11), labelAddress);
                }
                break;
            }
            case 0x0203: case 0x1009: case 0x110E: {  // public
                bool old = kind == 0x0203;
                uint32_t flags = old ? 0 : r.U32(4);
                uint32_t offset = old ? r.U32(4) : r.U32(8);
                uint16_t segment = old ? r.U16(8) : r.U16(12);
                std::string publicName = name(old ? 12 : 14);
                uint32_t publicAddress = address(segment, offset);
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
            default: break;  // references, compile flags, alignment and every unlisted kind
        }
    }
}
