/*
 * Reads one program database for the stage reader. LoadPdb finds and maps the file. ReadDatabase
 * then uses the DBI header to reach the type-server map, the type stream, the global symbols, the
 * "/names" string table and each module's symbols and lines. Damaged or short parts are warned
 * about and clipped or skipped, and reading goes on. For the main database, every type server in
 * the map is loaded first through LoadPdb, so their tables are filled before the main type stream.
 */
#include "debuginfo/PdbLoader.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "debuginfo/MappedFile.h"
#include "debuginfo/PdbContainer.h"
#include "debuginfo/PdbDbi.h"
#include "debuginfo/PdbFileSearch.h"
#include "debuginfo/PdbNamedStreams.h"
#include "messages/zMessage.h"
#include "support/text.h"

namespace {

void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }

// The substream [offset, offset + size) of the DBI stream, cut to what the
// stream holds; `whole` tells whether it was all there.
ByteView DbiPart(ByteView dbi, uint64_t offset, uint64_t size, bool& whole) {
    // The result is cut to what the stream holds: offset 100 and size 50 on a 120-byte stream give
    // 20 bytes, and an offset at or past the end gives an empty view.
    whole = dbi.Fits(offset, size);
    if (whole) return dbi.Sub(offset, size);
    return offset < dbi.Size() ? dbi.Sub(offset, dbi.Size() - offset) : ByteView();
}

}  // namespace

PdbLoader::PdbLoader(PdbStageReader& reader, std::string analysedFilePath)
    : reader_(reader), analysedFilePath_(std::move(analysedFilePath)) {}

int PdbLoader::LoadPdb(PdbRequest& request, int tableIndex) {
    std::optional<MappedFile> file = OpenPdbFile(request, analysedFilePath_);
    MappedView view;
    if (!file || !view.Map(*file)) {
        Warn("PDB: Unable to open .PDB file: " + request.name);
        return 0;
    }
    ReadDatabase(view.View(), request, tableIndex);
    return 1;
}

void PdbLoader::ReadDatabase(ByteView file, PdbRequest& request, int tableIndex) {
    // The stream directory in request.directory is filled here, before the read budget is computed
    // or any stream is read.
    OpenContainer(request, file, 0);
    uint64_t budget = PdbReadBudget(file, request);
    auto readStream = [&](uint32_t index) { return ReadStream(file, request, index, budget); };

    auto readTypes = [&](int table) {
        std::optional<PdbStream> types = readStream(kPdbTypeStream);
        reader_.OnTypeStream(table, types ? &*types : nullptr);
    };

    std::optional<PdbStream> dbiStream = readStream(kPdbDbiStream);
    std::optional<PdbDbiHeader> header;
    if (dbiStream) {
        header = ReadDbiHeader(dbiStream->View());
        if (!header) Warn("PDB: Debug information stream too short in " + request.name);
    }
    // Without a usable DBI header only the type stream is read, and a negative table index becomes
    // table 0.
    if (!header) {
        readTypes(tableIndex < 0 ? 0 : tableIndex);
        return;
    }
    if (!IsKnownDbiVersion(header->version))
        Warn(text::Format("PDB: Unknown symbol info version %u 0x%08X", header->version, header->version));

    ByteView dbi = dbiStream->View();
    bool whole = true;
    ByteView moduleInfo = DbiPart(dbi, header->headerSize, header->moduleInfoSize, whole);
    if (!whole) Warn("PDB: Module information runs beyond the debug information stream in " + request.name);

    // Type servers first, each into the table of its position in the map;
    // the entry naming this database itself gives its own table.
    int ownTable = tableIndex;
    // Only the main database (-1) reads the map, and servers are loaded with their position as
    // index, so they never read maps of their own.
    if (tableIndex == -1 && header->typeServerMapSize != 0) {
        // The map comes after the header, module info, section contributions, section map and
        // source info; the sum is taken in 64 bits so large sizes cannot wrap.
        uint64_t mapOffset = uint64_t(header->headerSize) + header->moduleInfoSize +
                             header->sectionContributionSize + header->sectionMapSize + header->sourceInfoSize;
        ByteView map = DbiPart(dbi, mapOffset, header->typeServerMapSize, whole);
        std::vector<PdbTypeServerEntry> entries;
        // When the map is clipped, ReadTypeServerMap is not called and entries stays empty, so no
        // server is loaded.
        if (!whole || !ReadTypeServerMap(map, entries))
            Warn("PDB: Type server map runs beyond the debug information stream in " + request.name);
        for (size_t position = 0; position < entries.size(); ++position) {
            // Positions are type table indices, so entries from position kPdbTypeTableCount on are
            // dropped with a single warning.
            if (position >= static_cast<size_t>(kPdbTypeTableCount)) {
                Warn(text::Format("PDB: More than %d type servers in ", kPdbTypeTableCount) + request.name);
                break;
            }
            const PdbTypeServerEntry& entry = entries[position];
            // An entry naming this database, compared without case, is not loaded again; the first
            // such entry's position becomes the main database's table.
            if (!text::EqualsNoCase(entry.name, request.name)) {
                PdbRequest server;
                server.name = entry.name;
                server.secondName = entry.secondName;
                server.kind = kPdbKindTimeStamp;
                server.signature = entry.signature;
                server.age = entry.age;
                LoadPdb(server, static_cast<int>(position));
            } else if (ownTable == -1) {
                ownTable = static_cast<int>(position);
            }
        }
    }
    readTypes(ownTable < 0 ? 0 : ownTable);

    if (std::optional<PdbStream> globals = readStream(header->symbolRecordStream))
        reader_.OnSymbols(globals->View(), 0, nullptr, nullptr);

    // The string table that new-style line information names its files by.
    std::optional<PdbStream> namesStream;
    std::optional<PdbStringTable> names;
    // Only GUID databases are searched for "/names"; otherwise names stays empty and OnC13Lines
    // gets null.
    if (request.kind == kPdbKindGuid) {
        if (std::optional<PdbStream> info = readStream(kPdbInfoStream)) {
            std::map<std::string, uint32_t> named = ReadNamedStreams(info->View());
            auto found = named.find("/names");
            if (found != named.end()) namesStream = readStream(found->second);
            if (namesStream) names = PdbStringTable::Read(namesStream->View());
        }
    }

    std::vector<PdbModule> modules;
    // The warning gives modules.size() as the damaged record, and whatever modules the call
    // produced are still read.
    if (!ReadModules(moduleInfo, header->version, modules))
        Warn(text::Format("PDB: Damaged module record %zu in ", modules.size()) + request.name);
    for (size_t i = 0; i < modules.size(); ++i) {
        const PdbModule& module = modules[i];
        std::optional<PdbStream> stream = readStream(module.symbolStream);
        if (!stream) continue;
        ByteView bytes = stream->View();
        std::unique_ptr<PdbLineContext> lines;
        // Old-style lines win; C13 subsections are used only when a module has no old-style lines.
        if (module.lineBytes != 0) {
            if (bytes.Fits(module.symbolBytes, module.lineBytes))
                lines = reader_.OnLines(bytes.Sub(module.symbolBytes, module.lineBytes),
                                        request.kind == kPdbKindTimeStamp);
            else
                Warn(text::Format("PDB: Line information of module %zu runs beyond its stream in ", i) +
                     request.name);
        } else if (module.c13LineBytes != 0) {
            // The C13 subsections follow the symbols and old-style lines; here lineBytes is 0, so
            // at equals symbolBytes.
            uint64_t at = uint64_t(module.symbolBytes) + module.lineBytes;
            if (bytes.Fits(at, module.c13LineBytes))
                lines = reader_.OnC13Lines(bytes.Sub(at, module.c13LineBytes), names ? &*names : nullptr);
            else
                Warn(text::Format("PDB: Line subsections of module %zu run beyond their stream in ", i) +
                     request.name);
        }
        // The stream starts with a signature word; the records follow it.
        if (module.symbolBytes != 0) {
            // The line context lives until this iteration ends, so OnSymbols can use it; a block
            // of 4 bytes or fewer holds only the signature and is skipped.
            if (!bytes.Fits(0, module.symbolBytes))
                Warn(text::Format("PDB: Symbols of module %zu run beyond its stream in ", i) + request.name);
            else if (module.symbolBytes > 4)
                reader_.OnSymbols(bytes.Prefix(module.symbolBytes), 4, &module, lines.get());
        }
    }
}
