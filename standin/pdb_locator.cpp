#include "standin/pdb_locator.h"

#include <cstring>
#include <filesystem>

namespace standin {
namespace {

uint32_t ReadU32(std::span<const uint8_t> data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

// The NUL-terminated name from `at` on; nothing when there is no NUL.
std::optional<std::string> ReadName(std::span<const uint8_t> data, size_t at) {
    if (at > data.size()) return std::nullopt;
    const uint8_t* begin = data.data() + at;
    const void* nul = std::memchr(begin, 0, data.size() - at);
    if (!nul) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(begin), static_cast<const uint8_t*>(nul) - begin);
}

}  // namespace

std::optional<CodeViewRecord> ParseCodeViewRecord(std::span<const uint8_t> data) {
    if (data.size() < 4) return std::nullopt;
    CodeViewRecord record;
    record.signature.assign(reinterpret_cast<const char*>(data.data()), 4);
    size_t nameAt = 0;
    if (record.signature == "RSDS") {
        if (data.size() < 24) return std::nullopt;
        std::memcpy(record.guid.data(), data.data() + 4, 16);
        record.age = ReadU32(data, 20);
        nameAt = 24;
    } else if (record.signature == "NB10") {
        if (data.size() < 16) return std::nullopt;
        record.age = ReadU32(data, 12);
        nameAt = 16;
    } else {
        return std::nullopt;
    }
    auto name = ReadName(data, nameAt);
    if (!name || name->empty()) return std::nullopt;
    record.pdbName = *name;
    return record;
}

std::optional<CodeViewRecord> FindCodeViewRecord(const PeImage& image) {
    for (const PeDebugEntry& entry : image.debugEntries()) {
        if (entry.type != kPeDebugCodeView) continue;
        if (auto record = ParseCodeViewRecord(entry.data)) return record;
    }
    return std::nullopt;
}

std::vector<std::string> PdbCandidates(const std::string& imagePath, const CodeViewRecord& record) {
    std::vector<std::string> candidates{record.pdbName};
    size_t slash = record.pdbName.find_last_of("/\\");
    std::string last = slash == std::string::npos ? record.pdbName : record.pdbName.substr(slash + 1);
    if (!last.empty() && last != "." && last != "..") {
        std::filesystem::path beside = std::filesystem::path(imagePath).parent_path() / last;
        if (beside.string() != record.pdbName) candidates.push_back(beside.string());
    }
    return candidates;
}

}  // namespace standin
