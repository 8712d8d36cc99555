/*
 * Builds the ImageDebugInformation record from an already parsed PE image: image base, linker
 * version, each section's raw bytes and each debug directory entry. MapDebugInformation loads the
 * image from a file and stores it in the record's mapping, keeping the spans' target alive as long
 * as the record.
 */
#include "standin/imagehlp.h"

#include <algorithm>

namespace host {

ImageDebugInformation DebugInformationOf(const PeImage& image) {
    ImageDebugInformation info;
    info.imageBase = image.imageBase();
    info.majorLinkerVersion = image.optionalHeader().majorLinkerVersion;
    for (const PeSection& section : image.sections()) {
        // Takes only as many raw bytes as both the header's raw size and what the image maps
        // allow.
        uint32_t rawSize = std::min(section.sizeOfRawData, section.MappedRawSize());
        info.sections.push_back(
            {section.name, section.virtualAddress, section.virtualSize, image.BytesAtRva(section.virtualAddress, rawSize)});
    }
    for (const PeDebugEntry& entry : image.debugEntries())
        info.debugEntries.push_back({entry.type, entry.pointerToRawData, entry.data});
    return info;
}

std::unique_ptr<ImageDebugInformation> MapDebugInformation(const std::string& path, std::string* error) {
    std::shared_ptr<PeImage> image = PeImage::Load(path, error);
    if (!image) return nullptr;
    auto info = std::make_unique<ImageDebugInformation>(DebugInformationOf(*image));
    info->mapping = std::move(image);
    return info;
}

}  // namespace host
