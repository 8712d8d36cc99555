// The database of the stand-in host: the program image loaded as segments,
// its bytes, and the class of every byte (unknown, part of an instruction or
// part of a data item).
//
// One database is current at a time; the host operations (segments, bytes,
// flags, decoding) work on it, as a host's globals would. Without a current
// database they answer "nothing there".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/segment.h"
#include "standin/pe_image.h"

namespace host {

class Database {
public:
    // Builds the segments of an image; null with `*error` set when the image
    // has no section to load.
    static std::unique_ptr<Database> Create(std::unique_ptr<PeImage> image, std::string* error);
    ~Database();

    const PeImage& image() const { return *image_; }
    size_t segmentCount() const { return segments_.size(); }
    segment_t* segment(size_t n) const { return n < segments_.size() ? segments_[n].segment.get() : nullptr; }
    // Index of the segment containing ea, or -1.
    int SegmentIndex(uint32_t ea) const;

    // File data at ea: a pointer to the bytes from ea to the end of the
    // segment's file data, with their count, or null when ea has none (outside
    // every segment or past the file data).
    const uint8_t* RawAt(uint32_t ea, uint32_t* available) const;
    // Up to `max` bytes from ea within ea's segment (bytes past the file data
    // read as 0): a pointer into the image or into `scratch` (of `max` bytes).
    // `*length` is 0 outside every segment.
    const uint8_t* BytesFrom(uint32_t ea, uint8_t* scratch, uint32_t max, uint32_t* length) const;

    // Class of a byte, in the low two bits: kByteUnknown .. kByteCode; data
    // heads keep their width code in the high four bits. 0 outside segments.
    uint8_t ByteState(uint32_t ea) const;
    // Sets it; false outside every segment.
    bool SetByteState(uint32_t ea, uint8_t state);
    // The first / last address in [from, to) that is an item head, or
    // BADADDR. Pages without items are skipped whole.
    uint32_t FirstHead(uint32_t from, uint32_t to) const;
    uint32_t LastHead(uint32_t from, uint32_t to) const;

    static constexpr uint8_t kByteUnknown = 0;
    static constexpr uint8_t kByteTail = 1;
    static constexpr uint8_t kByteData = 2;
    static constexpr uint8_t kByteCode = 3;
    static constexpr uint8_t kClassMask = 3;

private:
    static constexpr uint32_t kPageBits = 12;
    static constexpr uint32_t kPageSize = 1u << kPageBits;

    struct SegmentData {
        std::unique_ptr<segment_t> segment;
        // Byte states by page, allocated when a page is first written.
        std::vector<std::unique_ptr<uint8_t[]>> pages;
    };

    explicit Database(std::unique_ptr<PeImage> image);
    void AddSegment(const std::string& name, int sectionIndex, uint32_t start, uint32_t end);
    const SegmentData* Find(uint32_t ea) const;

    std::unique_ptr<PeImage> image_;
    std::vector<SegmentData> segments_;  // address order
    mutable size_t lastHit_ = 0;
};

// Opens an image file as the current database (closing the one before).
// False with `*error` set when the file cannot be read or is no usable image.
bool OpenDatabase(const char* path, std::string* error);
// The same for an image already read.
bool OpenDatabase(std::unique_ptr<PeImage> image, std::string* error);
void CloseDatabase();
// The current database, or null.
Database* CurrentDatabase();

}  // namespace host
