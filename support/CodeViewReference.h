// The program database reference that a CodeView debug record of an image's
// debug directory holds: "NB10" (offset, time stamp, age, name) or "RSDS"
// (GUID, age, name), the name NUL-terminated.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/ByteView.h"

struct CodeViewReference {
    std::string signature;  // the first four bytes (fewer when the record is shorter)
    uint32_t offset = 0;  // NB10: of the debug information in the file, 0 for a separate database
    uint32_t timeStamp = 0;  // NB10: the database's signature
    std::array<uint8_t, 16> guid{};  // RSDS
    uint32_t age = 0;
    std::string name;  // up to its NUL, or to the record's end when none
    bool nameTerminated = false;
};

enum class CodeViewParse {
    kReference,  // an NB10 or RSDS reference, all of its fixed part present
    kTruncated,  // an NB10 or RSDS signature with its fixed part cut short
    kOther,      // another signature, or fewer than four bytes
};

// Reads the record into `*reference` (the signature always, the rest for
// kReference).
CodeViewParse ParseCodeViewReference(ByteView record, CodeViewReference* reference);
