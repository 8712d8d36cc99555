// The services of the system's image-help library that the decompiler calls:
// the debug information of an image file (its sections and debug directory,
// as MapDebugInformation gives them) and the undecorator of Visual C++ names.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace host {

// Debug directory entry types.
constexpr uint32_t IMAGE_DEBUG_TYPE_CODEVIEW = 2;

struct ImageSectionInfo {
    std::string name;
    uint32_t virtualAddress = 0;  // relative to the image base
    uint32_t virtualSize = 0;
    std::span<const uint8_t> rawData;  // the file data the loader maps, empty when none
};

struct ImageDebugEntry {
    uint32_t type = 0;
    uint32_t pointerToRawData = 0;
    std::span<const uint8_t> data;  // the entry's bytes, empty when outside the file
};

// An image file mapped for its debug information. The spans point into the
// mapping, which lives as long as this record.
struct ImageDebugInformation {
    uint32_t imageBase = 0;
    int majorLinkerVersion = 0;
    std::vector<ImageSectionInfo> sections;
    std::vector<ImageDebugEntry> debugEntries;
    std::shared_ptr<const void> mapping;
};

// Maps the image at `path`; null with `*error` set when it cannot be read or
// is no image.
std::unique_ptr<ImageDebugInformation> MapDebugInformation(const std::string& path, std::string* error);

// The system undecorator: writes the declaration of `name` into `out` (at
// most `size` - 1 characters and a terminating zero) and answers its length;
// 0 when a decorated name cannot be undecorated. A name that is not decorated
// is copied unchanged. `flags` is accepted for the caller's sake; only the
// complete form (0) is produced.
uint32_t UnDecorateSymbolName(const char* name, char* out, uint32_t size, uint32_t flags);

}  // namespace host
