/*
 * Turns CodeView debug data into a program database reference and lists where to look for the
 * file. ParseCodeViewReference does the byte parsing, and only a reference with a non-empty,
 * terminated name is kept.
 */
#include "standin/pdb_locator.h"

#include <filesystem>

#include "support/CodeViewReference.h"

namespace host {

std::optional<CodeViewRecord> ParseCodeViewRecord(std::span<const uint8_t> data) {
    CodeViewReference reference;
    if (ParseCodeViewReference(ByteView(data.data(), data.size()), &reference) != CodeViewParse::kReference)
        return std::nullopt;
    if (!reference.nameTerminated || reference.name.empty()) return std::nullopt;
    CodeViewRecord record;
    record.signature = reference.signature;
    record.guid = reference.guid;
    record.age = reference.age;
    record.pdbName = reference.name;
    return record;
}

std::optional<CodeViewRecord> FindCodeViewRecord(const PeImage& image) {
    for (const PeDebugEntry& entry : image.debugEntries()) {
        if (entry.type != kPeDebugCodeView) continue;
        // Entries that fail to parse are skipped, so the first readable reference wins.
        if (auto record = ParseCodeViewRecord(entry.data)) return record;
    }
    return std::nullopt;
}

std::vector<std::string> PdbCandidates(const std::string& imagePath, const CodeViewRecord& record) {
    std::vector<std::string> candidates{record.pdbName};
    size_t slash = record.pdbName.find_last_of("/\\");
    std::string last = slash == std::string::npos ? record.pdbName : record.pdbName.substr(slash + 1);
    // For pdbName "C:\b\x.pdb" and image "d/a.exe", the candidates are that name and d joined with
    // x.pdb. A "." or ".." last component would name a folder, so it adds nothing.
    if (!last.empty() && last != "." && last != "..") {
        std::filesystem::path beside = std::filesystem::path(imagePath).parent_path() / last;
        // A path equal to the name as written is not listed twice.
        if (beside.string() != record.pdbName) candidates.push_back(beside.string());
    }
    return candidates;
}

}  // namespace host
