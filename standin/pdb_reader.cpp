#include "standin/pdb_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include <llvm/DebugInfo/CodeView/SymbolDeserializer.h>
#include <llvm/DebugInfo/CodeView/SymbolRecord.h>
#include <llvm/DebugInfo/PDB/Native/DbiModuleDescriptor.h>
#include <llvm/DebugInfo/PDB/Native/DbiModuleList.h>
#include <llvm/DebugInfo/PDB/Native/DbiStream.h>
#include <llvm/DebugInfo/PDB/Native/InfoStream.h>
#include <llvm/DebugInfo/PDB/Native/ModuleDebugStream.h>
#include <llvm/DebugInfo/PDB/Native/PDBFile.h>
#include <llvm/DebugInfo/PDB/Native/RawConstants.h>
#include <llvm/DebugInfo/PDB/Native/SymbolStream.h>
#include <llvm/Object/COFF.h>
#include <llvm/Support/BinaryByteStream.h>
#include <llvm/Support/Error.h>

#include "standin/pe_image.h"
#include "support/msf_directory.h"
#include "support/text.h"

namespace host {
namespace {

namespace cv = llvm::codeview;
namespace pdb = llvm::pdb;

std::string Consume(llvm::Error error) { return llvm::toString(std::move(error)); }

// The directory as read from the file, before its faulty streams were
// emptied for LLVM: it tells which streams were damaged.
class StreamCheck {
public:
    explicit StreamCheck(const msf::Directory& directory) : directory_(directory) {}

    // The fault of stream `index` holding `what`, as one line; empty when the
    // stream is sound or is no stream of the file (LLVM refuses those itself).
    std::string Fault(uint32_t index, const std::string& what) const {
        if (index == pdb::kInvalidStreamIndex || index >= directory_.streams.size()) return "";
        const msf::StreamEntry& stream = directory_.streams[index];
        if (stream.fault == msf::StreamFault::kNone) return "";
        return text::Format("stream %u (%s) ", index, what.c_str()) + msf::DescribeFault(stream);
    }

    // Notes the fault of a stream that is read as empty, once per stream.
    void Note(uint32_t index, const std::string& what, PdbContents& contents) {
        std::string fault = Fault(index, what);
        if (!fault.empty() && noted_.insert(index).second) contents.problems.push_back(fault + "; it is read as empty");
    }

private:
    const msf::Directory& directory_;
    std::set<uint32_t> noted_;
};

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    // The whole file is held in memory, as for an image.
    const auto size = static_cast<uint64_t>(in.tellg());
    if (size > kPeMaxFileSize) {
        *error = text::Format("a file of %llu bytes is too large", static_cast<unsigned long long>(size));
        return false;
    }
    bytes->resize(size);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(bytes->size()))) {
        *error = "cannot read it";
        return false;
    }
    return true;
}

bool IsProcedure(cv::SymbolKind kind) {
    switch (kind) {
        case cv::S_GPROC32:
        case cv::S_LPROC32:
        case cv::S_GPROC32_ID:
        case cv::S_LPROC32_ID:
        case cv::S_LPROC32_DPC:
        case cv::S_LPROC32_DPC_ID:
            return true;
        default:
            return false;
    }
}

void ReadPublics(pdb::PDBFile& file, PdbContents& contents) {
    auto symbols = file.getPDBSymbolStream();
    if (!symbols) {
        llvm::consumeError(symbols.takeError());
        return;
    }
    // The whole record stream is walked (instead of following the offsets of
    // the publics table) so that a damaged offset can never point outside it.
    bool hadError = false;
    const cv::CVSymbolArray& records = symbols->getSymbolArray();
    for (auto it = records.begin(&hadError); it != records.end() && !hadError; ++it) {
        if (it->kind() != cv::S_PUB32) continue;
        auto pub = cv::SymbolDeserializer::deserializeAs<cv::PublicSym32>(*it);
        if (!pub) {
            llvm::consumeError(pub.takeError());
            continue;
        }
        PdbPublic entry;
        entry.name = pub->Name.str();
        entry.segment = pub->Segment;
        entry.offset = pub->Offset;
        entry.isFunction = (static_cast<uint32_t>(pub->Flags) & static_cast<uint32_t>(cv::PublicSymFlags::Function)) != 0;
        contents.publics.push_back(std::move(entry));
    }
}

void ReadModuleProcedures(pdb::PDBFile& file, const pdb::DbiModuleDescriptor& module, StreamCheck& check,
                          PdbContents& contents) {
    uint16_t streamIndex = module.getModuleStreamIndex();
    if (streamIndex == pdb::kInvalidStreamIndex) return;
    check.Note(streamIndex, "symbols of module " + module.getModuleName().str(), contents);
    auto stream = file.safelyCreateIndexedStream(streamIndex);
    if (!stream) {
        llvm::consumeError(stream.takeError());
        return;
    }
    pdb::ModuleDebugStreamRef debugStream(module, std::move(*stream));
    if (auto error = debugStream.reload()) {
        llvm::consumeError(std::move(error));
        return;
    }
    bool hadError = false;
    for (const cv::CVSymbol& symbol : debugStream.symbols(&hadError)) {
        if (hadError) break;
        if (!IsProcedure(symbol.kind())) continue;
        auto proc = cv::SymbolDeserializer::deserializeAs<cv::ProcSym>(symbol);
        if (!proc) {
            llvm::consumeError(proc.takeError());
            continue;
        }
        contents.procedures.push_back({proc->Name.str(), proc->Segment, proc->CodeOffset, proc->CodeSize});
    }
}

}  // namespace

std::optional<uint32_t> PdbContents::ToRva(uint16_t segment, uint32_t offset) const {
    if (segment == 0 || segment > sections.size()) return std::nullopt;
    return sections[segment - 1].virtualAddress + offset;
}

std::optional<PdbContents> ReadPdb(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, &bytes, &error)) return std::nullopt;
    // LLVM trusts the stream directory: a stream of size 0xFFFFFFFF, or one
    // whose pages lie beyond the file, makes its stream reader fail hard. The
    // directory is checked first, and LLVM reads a copy in which every
    // faulty stream is empty.
    msf::Directory directory;
    if (!msf::ReadDirectory(bytes, &directory, &error)) return std::nullopt;
    msf::EmptyFaultyStreams(bytes, directory);
    StreamCheck check(directory);

    auto stream = std::make_unique<llvm::BinaryByteStream>(llvm::ArrayRef<uint8_t>(bytes), llvm::support::little);
    llvm::BumpPtrAllocator allocator;
    pdb::PDBFile file(path, std::move(stream), allocator);
    if (auto e = file.parseFileHeaders()) {
        error = Consume(std::move(e));
        return std::nullopt;
    }
    if (auto e = file.parseStreamData()) {
        error = Consume(std::move(e));
        return std::nullopt;
    }

    // Without its information stream (the identity of the build) or its
    // debug information stream (sections, modules) nothing can be used.
    PdbContents contents;
    error = check.Fault(pdb::StreamPDB, "database information");
    if (!error.empty()) return std::nullopt;
    auto info = file.getPDBInfoStream();
    if (!info) {
        error = Consume(info.takeError());
        return std::nullopt;
    }
    auto guid = info->getGuid();
    std::memcpy(contents.guid.data(), guid.Guid, contents.guid.size());
    contents.age = info->getAge();

    error = check.Fault(pdb::StreamDBI, "debug information");
    if (!error.empty()) return std::nullopt;
    auto dbi = file.getPDBDbiStream();
    if (!dbi) {
        error = Consume(dbi.takeError());
        return std::nullopt;
    }
    for (auto [type, what] : {std::pair{pdb::DbgHeaderType::SectionHdr, "section headers"},
                              std::pair{pdb::DbgHeaderType::FPO, "FPO records"},
                              std::pair{pdb::DbgHeaderType::NewFPO, "frame data"}})
        check.Note(dbi->getDebugStreamIndex(type), what, contents);
    for (const llvm::object::coff_section& section : dbi->getSectionHeaders())
        contents.sections.push_back({section.VirtualAddress, section.VirtualSize});

    check.Note(dbi->getSymRecordStreamIndex(), "symbol records", contents);
    ReadPublics(file, contents);
    const pdb::DbiModuleList& modules = dbi->modules();
    for (uint32_t i = 0; i < modules.getModuleCount(); ++i)
        ReadModuleProcedures(file, modules.getModuleDescriptor(i), check, contents);
    error.clear();
    return contents;
}

}  // namespace host
