// CodeView data kept inside the image (NB09, NB11): the subsection
// directory is dumped and walked; sstModule subsections become modules,
// sstGlobalTypes the type table, and the symbol subsections (with the line
// information of their source modules) go to the symbol reader.
#include <algorithm>

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/CvSubsectionDirectory.h"
#include "debuginfo/vCVInfo.h"
#include "messages/zMessage.h"
#include "support/text.h"

namespace {

// Each warning goes to the global message sink, and loading carries on after it.
void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }

constexpr uint32_t kGlobalTypesHeader = 8;   // flags, type count
constexpr uint32_t kGlobalSymbolsHeader = 16;  // its second word is the symbol byte count
// Symbols inside an sstAlignSym are read from offset 4, past the signature word.
constexpr uint32_t kModuleSymbolsStart = 4;  // after the signature word

// Takes the first four bytes one character each, for the dump's header line.
std::string SignatureText(ByteView data) {
    std::string signature;
    for (uint64_t i = 0; i < 4; ++i) signature += static_cast<char>(data.U8(i));
    return signature;
}

// The records of an sstGlobalTypes subsection: after the header and the
// offset table, both checked against the subsection.
ByteView GlobalTypeRecords(ByteView subsection) {
    uint64_t count = subsection.U32(4);
    // The records start after the header and one 4-byte offset per type: for example, 100 types
    // give 8 + 400 = 408. Working in 64 bits keeps count * 4 from wrapping.
    uint64_t start = kGlobalTypesHeader + count * 4;
    // Fits(start, 0) only requires the start to lie within the view. The empty view returned on
    // failure leaves the type table without records.
    if (!subsection.Fits(0, kGlobalTypesHeader) || !subsection.Fits(start, 0)) {
        Warn(text::Format("CodeView: sstGlobalTypes of %llu types runs beyond its subsection",
                          static_cast<unsigned long long>(count)));
        return ByteView();
    }
    return subsection.Sub(start, subsection.Size() - start);
}

const char* UnhandledName(uint16_t type) {
    switch (type) {
        case cvdir::kLibraries: case cvdir::kMpc: case cvdir::kSegMap: case cvdir::kSegName:
        case cvdir::kPreComp: case cvdir::kOffsetMap16: case cvdir::kOffsetMap32: case cvdir::kFileIndex:
            // Only kinds that are recognised but not read produce a warning; any other kind
            // returns null and is passed over silently.
            return SubsectionTypeName(type);
        default:
            return nullptr;
    }
}

}  // namespace

void vCVInfo::LoadOldCodeView(ByteView data) {
    std::string dump = text::FormatBounded(256, "%08X: OMFSignature - %s\n", codeViewFileOffset_,
                                           SignatureText(data).c_str());
    // The dump file is rewritten here, and the directory lines are appended later with "at".
    WriteDumpLines(dump, "wt");
    dump.clear();

    CvDirectory directory;
    std::string problem;
    bool readable = ReadSubsectionDirectory(data, directory, problem);
    // A problem may be reported even when the directory is still readable; the warning is given in
    // either case.
    if (!problem.empty()) Warn("CodeView: " + problem);
    types_.Begin();
    if (readable) {
        dump += text::FormatBounded(256, "%08X: OMFDirHeader - Number of directories: %d\n",
                                    codeViewFileOffset_ + directory.headerOffset, static_cast<int>(directory.count));
        // The global types are read before the walk, so that symbol subsections can find their
        // types whatever their order; only the first inside sstGlobalTypes is used.
        auto globalTypes = std::find_if(directory.entries.begin(), directory.entries.end(), [](const auto& entry) {
            return entry.type == cvdir::kGlobalTypes && entry.inside;
        });
        if (globalTypes != directory.entries.end()) {
            types_.SetCurrentStream(0, GlobalTypeRecords(globalTypes->bytes));
            types_.ReadAllTypes();
        }
        // handled marks the sstSrcModule entries that an sstAlignSym beside them has already read.
        std::vector<bool> handled(directory.entries.size(), false);
        for (size_t i = 0; i < directory.entries.size(); ++i) ReadSubsection(directory, i, handled, dump);
    }
    WriteDumpLines(dump, "at");
    adoptInto_ = nullptr;
    // oldModules_ maps directory module numbers to modules only for this walk, so it is emptied
    // for the next load.
    oldModules_.clear();
    types_.End();
    // Sorting and resetting the user code come before CompleteLoad, which looks modules up by
    // address.
    modules_.Sort();
    modules_.ResetUserCode();
    CompleteLoad();
}

void vCVInfo::ReadSubsection(const CvDirectory& directory, size_t index, std::vector<bool>& handled,
                             std::string& dump) {
    const CvDirectoryEntry& entry = directory.entries[index];
    uint32_t start = codeViewFileOffset_ + entry.offset;
    dump += text::FormatBounded(256, "%08X: OMFDirEntry - %s,\t%d\t(%08X - %08X)\n", codeViewFileOffset_ + entry.position,
                                SubsectionTypeName(entry.type), entry.module, start, start + entry.size);
    // An entry reaching past the CodeView data is only listed in the dump, never read.
    if (!entry.inside) {
        Warn(text::Format("CodeView: Subsection %u (0x%X bytes at 0x%X) runs beyond the CodeView data",
                          static_cast<unsigned>(index), entry.size, entry.offset));
        return;
    }
    CvSymbolReader reader(*this, types_, *this);
    switch (entry.type) {
        case cvdir::kModule:
            ReadModuleSubsection(entry.bytes, entry.module, dump);
            return;
        case cvdir::kAlignSym: {
            // The module's line information sits next to its symbols.
            std::unique_ptr<CvLineContext> lines;
            // The previous neighbour is tried first. For entry 0, index - 1 wraps to the largest
            // size_t and fails the bounds test.
            for (size_t neighbour : {index - 1, index + 1}) {
                if (neighbour >= directory.entries.size()) continue;  // index - 1 wraps for the first entry
                const CvDirectoryEntry& other = directory.entries[neighbour];
                if (other.type != cvdir::kSrcModule || other.module != entry.module || !other.inside) continue;
                lines = ReadLineInfo(*this, other.bytes, true);
                handled[neighbour] = true;
                break;
            }
            auto module = std::find_if(oldModules_.begin(), oldModules_.end(),
                                       [&](const auto& known) { return known.first == entry.module; });
            // Symbols are adopted into the module whose sstModule had the same number and came
            // earlier in the directory; otherwise there is no module and the name is empty.
            adoptInto_ = module == oldModules_.end() ? nullptr : module->second;
            std::string moduleName = adoptInto_ ? adoptInto_->name : std::string();
            reader.ReadSymbols(entry.bytes, kModuleSymbolsStart, entry.size, lines.get(), true, moduleName);
            adoptInto_ = nullptr;
            return;
        }
        case cvdir::kSrcModule: {
            // Read with its module's symbols: already, or by the sstAlignSym
            // right after it (which looks at its neighbour before first).
            const CvDirectoryEntry* next = index + 1 < directory.entries.size() ? &directory.entries[index + 1] : nullptr;
            // An sstSrcModule placed before its sstAlignSym is not handled yet when it is reached;
            // readNext keeps it from being warned about, since that sstAlignSym reads it
            // afterwards.
            bool readNext = next && next->type == cvdir::kAlignSym && next->module == entry.module && next->inside;
            if (!handled[index] && !readNext) Warn("CodeView: Unhandled sstSrcModule");
            return;
        }
        case cvdir::kGlobalSym: case cvdir::kGlobalPub: case cvdir::kStaticSym: {
            uint32_t count = entry.bytes.U32(4);
            // The word at offset 4 is the symbol byte count, which must fit after the 16-byte
            // header. The view passed on starts at the symbols, so reading begins at 0.
            if (!entry.bytes.Fits(kGlobalSymbolsHeader, count)) {
                Warn(text::Format("CodeView: %s of 0x%X symbol bytes runs beyond its subsection",
                                  SubsectionTypeName(entry.type), count));
                return;
            }
            reader.ReadSymbols(entry.bytes.Sub(kGlobalSymbolsHeader, count), 0, count, nullptr, false);
            return;
        }
        default:
            if (const char* name = UnhandledName(entry.type)) Warn(std::string("CodeView: Unhandled ") + name);
            return;
    }
}

void vCVInfo::ReadModuleSubsection(ByteView subsection, uint16_t moduleIndex, std::string& dump) {
    CvModuleRecord record = ReadModuleRecord(subsection);
    auto module = std::make_unique<vModule>(std::string(), sections_);
    // A module of another style is still added and recorded, but with an empty name and no ranges;
    // its two style bytes are printed low byte first.
    if (record.style != kCvModuleStyle) {
        std::string style;
        style += static_cast<char>(record.style & 0xFF);
        style += static_cast<char>(record.style >> 8);
        Warn("CodeView: Unhandled module style " + style);
    } else {
        if (record.truncated) Warn("CodeView: sstModule runs beyond its subsection");
        module->name = record.name;
        for (const CvModuleRecord::Segment& segment : record.segments) {
            uint32_t start = SegmentOffsetToAddress(segment.segment, segment.offset);
            // A segment and offset that map to address 0 add no range.
            if (start == 0) continue;
            // The end is computed in 64 bits and clamped to 32: a start of 0xFFFFF000 with size
            // 0x2000 ends at 0xFFFFFFFF. Segment numbers are 1-based, so the range gets number
            // minus one.
            uint64_t end = uint64_t(start) + segment.size;
            module->AddSegmentRange(static_cast<int>(segment.segment) - 1, start,
                                    static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu)));
        }
        module->SettleSegmentStarts();
    }
    dump += text::FormatBounded(256, "\tName: %s\n", module->name.c_str());
    // The raw pointer stays valid after the move, because moving the unique_ptr does not move the
    // module it owns.
    oldModules_.emplace_back(moduleIndex, module.get());
    modules_.Add(std::move(module));
}
