/*
 * Implements the debug-information root. Load finds the analysed image, either beside the database
 * or at the path stored in the root node, and derives the dump path. It then maps the image's
 * debug information, builds the section records and sends each CodeView debug entry to
 * DispatchCodeView. DispatchCodeView routes NB09/NB11 data to the in-image reader and NB10/RSDS
 * references to the PDB loader; FinishPdbLoad turns what the loader read into built, pruned and
 * sorted modules before CompleteLoad. Afterwards the section table answers address queries, and
 * the registry seams tie symbols to modules and compilands.
 */
#include "debuginfo/vCVInfo.h"

#include "debuginfo/CvRecordReader.h"
#include "debuginfo/MappedFile.h"
#include "debuginfo/PdbLoader.h"
#include "host/host_info.h"
#include "host/segment.h"
#include "host/xrefs.h"
#include "messages/zMessage.h"
#include "support/CodeViewReference.h"
#include "support/text.h"

vCVInfo* gCVInfo = nullptr;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kRootNameBuffer = 260;
constexpr size_t kRootPathBuffer = 2048;

void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }
void Fail(const std::string& text) { gMessage.Message(kMsgError, text); }
void Info(const std::string& text) { gMessage.Message(kMsgInfo, text); }

const char* const kDebugTypeNames[] = {
    "DebugInfo: Unknown type",      "DebugInfo: COFF type",          "DebugInfo: CodeView type",
    "DebugInfo: FPO type",          "DebugInfo: Misk type",          "DebugInfo: Exception type",
    "DebugInfo: Fixup type",        "DebugInfo: OMAP to Src type",   "DebugInfo: OMAP from Src type",
    "DebugInfo: Borland type",      "DebugInfo: Reserved type",
};

// The folder of the database, with its trailing separator.
std::string DatabaseFolder() {
    // The path is split at '/' only; with no slash the folder is empty and the root name is used
    // as a relative path.
    std::string database = host::database_idb();
    size_t slash = database.rfind('/');
    return slash == std::string::npos ? std::string() : database.substr(0, slash + 1);
}

}  // namespace

// sections_ is declared before modules_, so the table handed to the module list is already
// constructed; the globals then point at this newest instance.
vCVInfo::vCVInfo() : types_(*this), modules_(sections_) {
    gSymTypes = this;
    gCVInfo = this;
    // Default types by width exist even for a program without debug information.
    CreateStandardTypes();
}

vCVInfo::~vCVInfo() {
    modules_.Clear();
    // The global is cleared only while it still points at this instance.
    if (gCVInfo == this) gCVInfo = nullptr;
}

void vCVInfo::Load() {
    // After a successful load a second call returns at once; after any failure the whole search
    // runs again.
    if (loaded_) return;
    char name[kRootNameBuffer];
    host::get_root_filename(name, sizeof name);
    std::string path = DatabaseFolder() + name;
    if (!FileExists(path)) {
        char stored[kRootPathBuffer];
        // The stored path is tried only when the file is not beside the database; if that lookup
        // fails, the first path is kept for the message.
        if (host::netnode_valstr(host::RootNode, stored, sizeof stored) > 0) path = stored;
        if (!FileExists(path)) {
            Warn("vInfo: Unable to open analyzed file: " + path);
            return;
        }
    }
    analysedFilePath_ = path;
    if (!outputRoot_.empty()) {
        // With root "/out/" and path "/a/b/prog.exe", the dump is "/out/prog.map"; without a root
        // it is "/a/b/prog.map", and a path with no dot gets ".map" appended.
        std::string file(text::FileNamePart(path));
        size_t dot = file.rfind('.');
        dumpFilePath_ = outputRoot_ + (dot == std::string::npos ? file : file.substr(0, dot)) + ".map";
    } else {
        size_t dot = path.rfind('.');
        dumpFilePath_ = (dot == std::string::npos ? path + "." : path.substr(0, dot + 1)) + "map";
    }

    // The file is opened only to check that it can be read; it is not used after this check.
    MappedFile file;
    if (!file.Open(path)) {
        Warn("vInfo: Unable to open analyzed file: " + path);
        return;
    }
    std::string error;
    image_ = host::MapDebugInformation(path, &error);
    if (!image_) {
        Warn("vInfo: Is not executable file: " + path);
        return;
    }
    // Sections are read before the debug-entry check, so the section table is filled even for an
    // image without debug information.
    ReadSections(*image_);
    if (image_->debugEntries.empty()) {
        Fail("The analyzed program has no debugging information.");
        return;
    }

    gMessage.Message(kMsgInfo, "Loading debug info...", 1, nullptr, -1);
    for (const host::ImageDebugEntry& entry : image_->debugEntries) {
        // Types past the name table are not listed, but the loop below still checks them.
        if (entry.type < std::size(kDebugTypeNames))
            Info(text::Format("%s (0x%08X)", kDebugTypeNames[entry.type], entry.pointerToRawData));
    }
    for (const host::ImageDebugEntry& entry : image_->debugEntries) {
        if (entry.type != host::IMAGE_DEBUG_TYPE_CODEVIEW) continue;
        // This offset is printed in the signature line written to the dump.
        codeViewFileOffset_ = entry.pointerToRawData;
        DispatchCodeView(entry.data);
        if (!loaded_) return;
    }
    loaded_ = true;
}

void vCVInfo::ReadSections(const host::ImageDebugInformation& image) {
    sections_.records.clear();
    for (const host::ImageSectionInfo& section : image.sections) {
        SectionRecord record;
        record.start = image.imageBase + section.virtualAddress;
        record.end = record.start + section.virtualSize;
        record.name = section.name;
        if (record.name == ".data") {
            // Just after the last non-zero word of the raw data.
            ByteView raw(section.rawData.data(), section.rawData.size() & ~size_t(3));
            uint32_t end = static_cast<uint32_t>(raw.Size());
            while (end >= 4 && raw.U32(end - 4) == 0) end -= 4;
            record.initialisedEnd = record.start + end;
        }
        sections_.records.push_back(std::move(record));
    }
    // The user-code range is reset after every change of the sections.
    modules_.ResetUserCode();
}

void vCVInfo::SetSections(SectionTable sections) {
    sections_ = std::move(sections);
    modules_.ResetUserCode();
}

void vCVInfo::DispatchCodeView(std::span<const uint8_t> data) {
    CodeViewReference reference;
    // The parse result is checked only after the NB09/NB11 test, so those signatures reach the
    // in-image reader whatever the parse said.
    CodeViewParse parse = ParseCodeViewReference(ByteView(data.data(), data.size()), &reference);
    const std::string& signature = reference.signature;
    std::string signatureLine =
        text::FormatBounded(256, "%08X: OMFSignature - %s\n", codeViewFileOffset_, signature.c_str());
    if (signature == "NB09" || signature == "NB11") {
        Info(signature + " processing...");
        LoadOldCodeView(ByteView(data.data(), data.size()));
        loaded_ = true;
        return;
    }
    // Unknown and truncated references still set loaded_, so Load does not retry them.
    if (parse == CodeViewParse::kOther) {
        Warn("CodeView: Unknown signature " + signature);
        loaded_ = true;
        return;
    }
    Info(signature + " processing...");
    if (parse == CodeViewParse::kTruncated) {
        Warn("CodeView: Truncated " + signature + " record");
        loaded_ = true;
        return;
    }
    PdbRequest request;
    request.age = reference.age;
    request.name = reference.name;
    // Every other signature that parsed is treated as an RSDS reference carrying a GUID.
    if (signature == "NB10") {
        request.kind = kPdbKindTimeStamp;
        request.signature = reference.timeStamp;
        // WriteDumpLines opens with "wt" by default, so this replaces any earlier dump file.
        WriteDumpLines(signatureLine + text::FormatBounded(256, "\tfilepos=%08x unk=%08x name=%s\n", reference.offset,
                                                           request.age, request.name.c_str()));
    } else {
        request.kind = kPdbKindGuid;
        request.guid = reference.guid;
        WriteDumpLines(signatureLine + text::FormatBounded(256, "\tguid=%s unk=%08x name=%s\n",
                                                           FormatGuid(request.guid.data()).c_str(), request.age,
                                                           request.name.c_str()));
    }
    LoadPdb(request);
    loaded_ = true;
}

void vCVInfo::WriteDumpLines(const std::string& lines, const char* mode) const {
    // Nothing is written before Load sets the dump path, and a file that cannot be opened is
    // skipped silently.
    if (dumpFilePath_.empty()) return;
    if (host::qfile* file = host::qfopen(dumpFilePath_.c_str(), mode)) {
        host::qfputs(lines.c_str(), file);
        host::qfclose(file);
    }
}

void vCVInfo::LoadPdb(PdbRequest& request) {
    // The type tables exist from Begin to End, so CodeView index lookups work only while the local
    // reader and loader run.
    types_.Begin();
    CvRecordReader reader(*this, types_, *this);
    PdbLoader loader(reader, analysedFilePath_);
    // -1 marks the main database, so its type servers load too; an unfound file only warns, and
    // FinishPdbLoad still runs.
    loader.LoadPdb(request, -1);
    types_.End();
    FinishPdbLoad();
}

void vCVInfo::LoadPdbBytes(ByteView file, PdbRequest& request) {
    types_.Begin();
    CvRecordReader reader(*this, types_, *this);
    PdbLoader loader(reader, analysedFilePath_);
    loader.ReadDatabase(file, request, -1);
    types_.End();
    FinishPdbLoad();
}

void vCVInfo::FinishPdbLoad() {
    // The loop walks backwards so RemoveAt leaves the indices of unchecked modules unchanged;
    // modules whose contributions cannot be built are removed.
    for (int i = modules_.Count() - 1; i >= 0; --i)
        if (!modules_.At(i)->BuildContributions()) modules_.RemoveAt(i);
    modules_.Sort();
    modules_.AlignDataStarts();
    CompleteLoad();
}

int vCVInfo::GetSectionIndex(uint32_t address) const {
    int index = sections_.IndexOf(address);
    // An address in no section gives 0, the same as the first section's index.
    return index < 0 ? 0 : index;
}

bool vCVInfo::IsInSection(uint32_t address, const char* name) const {
    // False when no record is found for the address or when name is null.
    const SectionRecord* record = sections_.At(sections_.IndexOf(address));
    return record && name && record->name == name;
}

bool vCVInfo::IsInitialisedData(uint32_t address) const {
    const SectionRecord* record = sections_.At(sections_.IndexOf(address));
    return record && address < record->initialisedEnd;
}

int vCVInfo::GetTextSectionIndex() const { return sections_.IndexByName(".text"); }

int vCVInfo::GetLinkerVersion() const { return image_ ? image_->majorLinkerVersion : -1; }

// The test is a substring search on the upper-cased path, so "prog.exe" and "PROG.Exe" both match.
bool vCVInfo::IsExecutableFile() const { return text::ToUpper(analysedFilePath_).find(".EXE") != std::string::npos; }

uint32_t vCVInfo::SegmentOffsetToAddress(uint32_t segment, uint32_t offset) const {
    // Segments are 1-based, so segment 1 uses record 0; segment 0, or any segment past the count,
    // gives 0.
    if (segment == 0 || segment > static_cast<uint32_t>(sections_.Count())) return 0;
    // The record's start is the image base plus the section's virtual address.
    return sections_.At(static_cast<int>(segment - 1))->start + offset;
}

bool vCVInfo::HasUserCodeReference(uint32_t address) const {
    host::xrefblk_t xref;
    // Walks every cross-reference of any kind to the address and stops at the first whose source
    // lies in user code.
    for (bool ok = xref.first_to(address, host::XREF_ALL); ok; ok = xref.next_to())
        if (IsInUserCode(xref.from)) return true;
    return false;
}

vSymType* vCVInfo::DebugSymbolAt(uint32_t address, uint32_t* tag) {
    vSymType* symbol = FindSymbolByAddress(address);
    // tag is optional, and it gets 0 when no symbol is found.
    if (tag) *tag = symbol ? symbol->tag : 0;
    return symbol;
}

int vCVInfo::SectionKey(uint32_t address) const {
    int index = sections_.IndexOf(address);
    // Addresses outside every section get Count(), which is past any real index; all data sections
    // share -1.
    if (index < 0) return sections_.Count();
    return sections_.IsData(index) ? -1 : index;
}

bool vCVInfo::IsImportSlot(uint32_t address) const {
    const host::segment_t* segment = host::getseg(address);
    // This asks the host's segment list, not the section table.
    return segment && segment->name == ".idata";
}

vSymTypeCompiland* vCVInfo::CompilandContaining(uint32_t address) {
    vModule* module = modules_.FindModuleContaining(address);
    return module ? module->GetCompiland(true) : nullptr;
}

vSymTypeCompiland* vCVInfo::CompilandForAddress(uint32_t address) {
    vSymTypeCompiland* compiland = CompilandContaining(address);
    // Children are sorted only when the compiland does not already keep its order.
    if (compiland && !compiland->KeepsOrder()) SortChildren(compiland);
    return compiland;
}

void vCVInfo::AdoptCompiland(vSymTypeCompiland* compiland) {
    // While a module's in-image symbols are read, the compiland goes to that module if it has none
    // yet; otherwise a new module named by the compiland's module index takes it.
    if (adoptInto_ && !adoptInto_->GetCompiland(false)) {
        adoptInto_->SetCompiland(compiland);
        return;
    }
    auto module = std::make_unique<vModule>(GetModuleName(static_cast<int>(compiland->moduleIndex)), sections_);
    module->SetCompiland(compiland);
    modules_.Add(std::move(module));
}

std::string vCVInfo::FormatGuid(const void* guid) {
    if (!guid) return "(null)";
    auto value = reinterpret_cast<uintptr_t>(guid);
    // Small non-null values are printed as the value itself and are not dereferenced.
    if (value < 65536) return text::Format("<guid-0x%04lx>", static_cast<unsigned long>(value & 0xFFFF));
    const auto* g = static_cast<const uint8_t*>(guid);
    // The first three fields are read little-endian; the last eight bytes print in stored order.
    auto u32 = [&](int at) { return uint32_t(g[at]) | uint32_t(g[at + 1]) << 8 | uint32_t(g[at + 2]) << 16 | uint32_t(g[at + 3]) << 24; };
    auto u16 = [&](int at) { return unsigned(g[at] | g[at + 1] << 8); };
    return text::FormatBounded(2048, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", u32(0), u16(4), u16(6),
                               g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}
