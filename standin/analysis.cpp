/*
 * Builds the analysis state for one PE image. AnalyseImage first clears everything through
 * CloseAnalysis and opens the image as the current database. It then records the file type and
 * compiler in `inf`, notes a damaged section table and loads a matching program database. Names
 * come next, from that database and then from the image's imports and exports. Functions are
 * discovered last, so the names already exist when functions are added; the steps share the global
 * `inf`, name, function and reference tables.
 */
#include "standin/analysis.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "host/segment.h"
#include "standin/code_flow.h"
#include "standin/database.h"
#include "standin/frames.h"
#include "standin/functions.h"
#include "standin/host_info.h"
#include "standin/names.h"
#include "standin/pdb_locator.h"
#include "standin/pdb_reader.h"
#include "standin/xrefs.h"
#include "support/text.h"

namespace host {
namespace {

// False for an address in no segment as well as for one in a segment not marked as code.
bool InCode(uint32_t address) {
    const segment_t* segment = getseg(address);
    return segment && segment->IsCode();
}

void DescribeImage(const PeImage& image) {
    // The file counts as PE only for an i386 machine with a 32-bit optional header; any other pair
    // leaves the type unknown.
    const bool x86 = image.fileHeader().machine == kPeMachineI386 && image.optionalHeader().magic == kPeMagic32;
    inf.filetype = x86 ? kFileTypePE : kFileTypeUnknown;
    bool codeView = std::any_of(image.debugEntries().begin(), image.debugEntries().end(),
                                [](const PeDebugEntry& entry) { return entry.type == kPeDebugCodeView; });
    // Either a CodeView debug entry or a rich header is enough to mark the compiler as Microsoft.
    inf.compilerId = codeView || image.hasRichHeader() ? kCompilerMicrosoft : kCompilerUnknown;
}

// An entry point or code outside every section, or a section that runs past
// the image's end, means a damaged section table: the analysis then finds
// little or nothing, and says why.
void NoteSectionFaults(const PeImage& image, AnalysisReport* report) {
    const PeOptionalHeader& header = image.optionalHeader();
    // An entry point of zero means the image has none, so it is not checked.
    if (image.entryPoint() != 0 && image.SectionIndexOfRva(image.entryPoint()) < 0)
        report->notes.push_back(text::Format("the entry point 0x%08X lies in no section",
                                             image.imageBase() + image.entryPoint()));
    if (header.sizeOfCode != 0 && image.SectionIndexOfRva(header.baseOfCode) < 0)
        report->notes.push_back(text::Format("the code the header names (0x%08X, 0x%X bytes) lies in no section",
                                             image.imageBase() + header.baseOfCode, header.sizeOfCode));
    // The first section that runs past the end, and how many more do.
    std::string outside;
    size_t more = 0;
    for (size_t i = 0; i < image.sections().size(); ++i) {
        const PeSection& section = image.sections()[i];
        const uint64_t alignment = header.sectionAlignment;
        // The section's size is rounded up to the section alignment in 64 bits, so the sum cannot
        // wrap. For example, virtual address 0x1000, size 0x1234 and alignment 0x1000 give an end
        // of 0x3000.
        const uint64_t end = section.virtualAddress + (section.MemorySize() + alignment - 1) / alignment * alignment;
        if (section.MemorySize() == 0 || end <= header.sizeOfImage) continue;
        // Only the first offending section is described in full; later ones are only counted for
        // the suffix.
        if (!outside.empty()) {
            ++more;
            continue;
        }
        outside = text::Format("section %zu (%s) at 0x%08X..0x%08llX runs past the end of the image at 0x%08X", i + 1,
                               section.name.c_str(), image.imageBase() + section.virtualAddress,
                               (unsigned long long)(image.imageBase() + end), image.imageBase() + header.sizeOfImage);
    }
    if (more > 0) outside += text::Format(" (and %zu more sections)", more);
    if (!outside.empty()) report->notes.push_back(outside);
}

// Reads the program database the image names. A database that is absent,
// belongs to another build or cannot be read is noted and left out; streams
// of it that are damaged are noted and read as empty.
void LoadPdb(const std::string& imagePath, const PeImage& image, std::optional<PdbContents>* pdb,
             AnalysisReport* report) {
    auto record = FindCodeViewRecord(image);
    if (!record) {
        report->notes.push_back("no program database is named in the image");
        return;
    }
    // Only the first candidate that is a regular file is used. If it cannot be read or fails the
    // build check, no later candidate is tried.
    for (const std::string& candidate : PdbCandidates(imagePath, *record)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        std::string reason;
        auto contents = ReadPdb(candidate, reason);
        if (!contents) {
            report->notes.push_back("cannot read the program database " + candidate + ": " + reason +
                                    "; the image is analysed without it");
            return;
        }
        // The GUID is compared only for RSDS records; a record with another signature is accepted
        // without this check.
        if (record->signature == "RSDS" && contents->guid != record->guid) {
            report->notes.push_back(candidate + " belongs to another build of the image; it is not used");
            return;
        }
        for (const std::string& problem : contents->problems)
            report->notes.push_back("program database " + candidate + ": " + problem);
        report->pdbPath = candidate;
        *pdb = std::move(contents);
        return;
    }
    // Reached only when no candidate path names a regular file.
    report->notes.push_back("program database " + record->pdbName + " not found");
}

// Virtual address of a segment:offset of the program database: by its own
// section table, else by the image's.
std::optional<uint32_t> PdbAddress(const PdbContents& pdb, const PeImage& image, uint16_t segment, uint32_t offset) {
    std::optional<uint32_t> rva = pdb.ToRva(segment, offset);
    // Program database segments are numbered from 1, so segment 2 maps to the image's second
    // section. With that section at 0x2000, offset 0x10 and image base 0x400000, the result is
    // 0x402010; segment 0 has no fallback.
    if (!rva && segment >= 1 && segment <= image.sections().size())
        rva = image.sections()[segment - 1].virtualAddress + offset;
    if (!rva) return std::nullopt;
    return image.imageBase() + *rva;
}

void NameFromPdb(const PdbContents& pdb, const PeImage& image) {
    for (const PdbPublic& pub : pdb.publics)
        if (auto address = PdbAddress(pdb, image, pub.segment, pub.offset)) AddAnalysisName(*address, pub.name);
    for (const PdbProcedure& proc : pdb.procedures)
        if (auto address = PdbAddress(pdb, image, proc.segment, proc.offset)) AddAnalysisName(*address, proc.name);
}

std::string ModuleStem(const std::string& moduleName) {
    std::string stem(text::FileNamePart(moduleName));
    // Drops the directory and only the last extension: "a.b.dll" gives "a.b".
    size_t dot = stem.rfind('.');
    return dot == std::string::npos ? stem : stem.substr(0, dot);
}

void NameFromImage(const PeImage& image) {
    for (const PeImportedModule& module : image.imports()) {
        for (const PeImportedFunction& function : module.functions) {
            // An import by ordinal is named after its module stem and ordinal: ordinal 23 from
            // "ws2_32.dll" gives "ws2_32_23".
            std::string name = function.byOrdinal ? text::Format("%s_%u", ModuleStem(module.name).c_str(), function.ordinal)
                                                  : function.name;
            // A slot that already has a name keeps it, so names from the program database come
            // first.
            if (!name.empty() && GetName(function.slotAddress).empty())
                AddAnalysisName(function.slotAddress, "__imp_" + name);
        }
    }
    for (const PeExport& exported : image.exports()) {
        // Forwarded exports and exports with no name are left without a name here.
        if (!exported.name.empty() && exported.forwarder.empty())
            AddAnalysisName(image.imageBase() + exported.rva, exported.name);
    }
}

// Functions from every seed, then from the calls their code makes.
void DiscoverFunctions(const std::optional<PdbContents>& pdb, const PeImage& image, AnalysisReport* report) {
    // Gathers the direct call targets that AddFunction reports; they are explored after every
    // seed.
    std::vector<uint32_t> calls;
    if (pdb) {
        std::vector<std::pair<uint32_t, uint32_t>> procedures;
        size_t outside = 0;
        for (const PdbProcedure& proc : pdb->procedures) {
            auto address = PdbAddress(*pdb, image, proc.segment, proc.offset);
            // Only unresolvable addresses, or addresses in no segment, are counted in the note.
            // Procedures of length zero or outside code segments are dropped without a note.
            if (!address || !getseg(*address)) ++outside;
            else if (proc.length > 0 && InCode(*address)) procedures.push_back({*address, proc.length});
        }
        if (outside > 0)
            report->notes.push_back(text::Format("%zu of the %zu procedures of the program database lie in no section",
                                                 outside, pdb->procedures.size()));
        // From the last one down, so that the next procedure is in the table
        // when a procedure's recorded length is checked against it.
        std::sort(procedures.rbegin(), procedures.rend());
        for (const auto& [start, length] : procedures) {
            // A recorded end past 0xFFFFFFFF cannot be expressed as a 32-bit address, so the
            // procedure is skipped.
            if (uint64_t(start) + length > 0xFFFFFFFFull) continue;
            // A recorded length that runs into the next procedure is not
            // believed: the analysis finds the end instead.
            if (!get_func(start) && !AddFunction(start, start + length, &calls)) AddFunction(start, BADADDR, &calls);
        }
    }

    // Public symbols count inside code segments only; the entry point and
    // exports are code wherever they lie.
    std::vector<uint32_t> seeds;
    if (pdb) {
        for (const PdbPublic& pub : pdb->publics) {
            auto address = PdbAddress(*pdb, image, pub.segment, pub.offset);
            if (address && InCode(*address)) seeds.push_back(*address);
        }
    }
    for (const PeExport& exported : image.exports())
        if (exported.forwarder.empty()) seeds.push_back(image.imageBase() + exported.rva);
    if (image.entryPoint() != 0) seeds.push_back(image.imageBase() + image.entryPoint());
    std::sort(seeds.begin(), seeds.end());
    // An address that is both a public symbol and an export is seeded only once.
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    for (uint32_t seed : seeds)
        if (!get_func(seed)) AddFunction(seed, BADADDR, &calls);

    // Used as a stack. AddFunction may push more targets, and targets already in a function or
    // outside code are skipped, so the loop runs until no new function appears.
    while (!calls.empty()) {
        uint32_t target = calls.back();
        calls.pop_back();
        if (InCode(target) && !get_func(target)) AddFunction(target, BADADDR, &calls);
    }
}

}  // namespace

void CloseAnalysis() {
    // Each global table is reset, so a later image starts with none of this one's state.
    CloseDatabase();
    inf = HostInfo();
    ClearFunctions();
    ClearFrames();
    ClearReferences();
    ClearJumpTables();
    ClearNames();
}

bool AnalyseImage(const AnalysisOptions& options, AnalysisReport* report, std::string* error) {
    CloseAnalysis();
    AnalysisReport ignored;
    // Without a report, the notes go to a local that is thrown away.
    if (!report) report = &ignored;
    std::string reason;
    if (!OpenDatabase(options.imagePath.c_str(), &reason)) {
        *error = "cannot read the image " + options.imagePath + ": " + reason;
        return false;
    }
    SetDatabase(options.imagePath, options.outputFolder);
    const PeImage& image = CurrentDatabase()->image();
    DescribeImage(image);

    NoteSectionFaults(image, report);
    std::optional<PdbContents> pdb;
    LoadPdb(options.imagePath, image, &pdb, report);
    // Names must come before DiscoverFunctions. Database names also come before image names,
    // because NameFromImage skips slots that already have a name.
    if (pdb) NameFromPdb(*pdb, image);
    NameFromImage(image);
    DiscoverFunctions(pdb, image, report);
    return true;
}

}  // namespace host
