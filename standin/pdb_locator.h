// Finding the program database of an image: the CodeView record of the
// image's debug directory names it ("RSDS": GUID, age and name; "NB10":
// signature, age and name). The file is looked for under that name and beside
// the image under the name's last component (split at either slash).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "standin/pe_image.h"

namespace host {

struct CodeViewRecord {
    std::string signature;  // "RSDS" or "NB10"
    std::array<uint8_t, 16> guid{};  // RSDS only
    uint32_t age = 0;
    std::string pdbName;
};

// Reads a CodeView debug record; nothing when it is not one of the two
// program database references or is cut short.
std::optional<CodeViewRecord> ParseCodeViewRecord(std::span<const uint8_t> data);

// The image's first program database reference, if any.
std::optional<CodeViewRecord> FindCodeViewRecord(const PeImage& image);

// Paths to try for the record's database, in order: the name as written, and
// the name's last component in the image's folder.
std::vector<std::string> PdbCandidates(const std::string& imagePath, const CodeViewRecord& record);

}  // namespace host
