#include "standin/pdb_reader.h"

#include <cstring>
#include <memory>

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
#include <llvm/Support/MemoryBuffer.h>

namespace host {
namespace {

namespace cv = llvm::codeview;
namespace pdb = llvm::pdb;

std::string Consume(llvm::Error error) { return llvm::toString(std::move(error)); }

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

void ReadModuleProcedures(pdb::PDBFile& file, const pdb::DbiModuleDescriptor& module, PdbContents& contents) {
    uint16_t streamIndex = module.getModuleStreamIndex();
    if (streamIndex == pdb::kInvalidStreamIndex) return;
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
    auto buffer = llvm::MemoryBuffer::getFile(path, /*IsText=*/false, /*RequiresNullTerminator=*/false);
    if (!buffer) {
        error = "cannot open " + path + ": " + buffer.getError().message();
        return std::nullopt;
    }
    static constexpr char kMagic[] = "Microsoft C/C++ MSF 7.00\r\n\x1a" "DS\0\0";
    if ((*buffer)->getBufferSize() < sizeof kMagic ||
        std::memcmp((*buffer)->getBufferStart(), kMagic, sizeof kMagic - 1) != 0) {
        error = path + " is not a program database (MSF 7.00)";
        return std::nullopt;
    }
    auto stream = std::make_unique<llvm::MemoryBufferByteStream>(std::move(*buffer), llvm::support::little);
    llvm::BumpPtrAllocator allocator;
    pdb::PDBFile file(path, std::move(stream), allocator);
    if (auto e = file.parseFileHeaders()) {
        error = path + ": " + Consume(std::move(e));
        return std::nullopt;
    }
    if (auto e = file.parseStreamData()) {
        error = path + ": " + Consume(std::move(e));
        return std::nullopt;
    }

    PdbContents contents;
    auto info = file.getPDBInfoStream();
    if (!info) {
        error = path + ": " + Consume(info.takeError());
        return std::nullopt;
    }
    auto guid = info->getGuid();
    std::memcpy(contents.guid.data(), guid.Guid, contents.guid.size());
    contents.age = info->getAge();

    auto dbi = file.getPDBDbiStream();
    if (!dbi) {
        error = path + ": " + Consume(dbi.takeError());
        return std::nullopt;
    }
    for (const llvm::object::coff_section& section : dbi->getSectionHeaders())
        contents.sections.push_back({section.VirtualAddress, section.VirtualSize});

    ReadPublics(file, contents);
    const pdb::DbiModuleList& modules = dbi->modules();
    for (uint32_t i = 0; i < modules.getModuleCount(); ++i)
        ReadModuleProcedures(file, modules.getModuleDescriptor(i), contents);
    return contents;
}

}  // namespace host
