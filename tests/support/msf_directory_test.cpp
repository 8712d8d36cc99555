// The stream directory check of program databases on a small hand-made
// container: which faults it marks, which directories it refuses, and that
// emptying the faulty streams leaves a directory without faults whose sound
// streams keep their pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/msf_directory.h"

namespace {

// Page size written into the header and used to place every page.
constexpr uint32_t kPage = 512;

// Page 0 the header, 1 the page map, 2 the directory; streams of one page
// each from page 3 on.
class Container {
public:
    // Stream i gets page 3 + i, so three streams occupy pages 3, 4 and 5.
    explicit Container(std::vector<uint32_t> sizes) : sizes_(std::move(sizes)) {
        for (size_t i = 0; i < sizes_.size(); ++i) pages_.push_back(uint32_t(3 + i));
    }
    std::vector<uint32_t>& sizes() { return sizes_; }
    std::vector<uint32_t>& pages() { return pages_; }
    // Public so a case can point the header at a page map, or the map at a directory page, that
    // lies outside the file.
    uint32_t mapPage = 1, directoryPage = 2;

    // The file is exactly 3 + streams pages long; for three streams that is 3072 bytes, so page
    // 100 or map page 60 lies past its end.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes(kPage * (3 + sizes_.size()), 0);
        std::memcpy(bytes.data(), "Microsoft C/C++ MSF 7.00\r\n\x1A" "DS\0\0\0", 32);
        // The directory is the stream count, every size, then every page number; sizes 100, 200
        // and 300 give 7 words, 28 bytes.
        std::vector<uint32_t> directory{uint32_t(sizes_.size())};
        directory.insert(directory.end(), sizes_.begin(), sizes_.end());
        directory.insert(directory.end(), pages_.begin(), pages_.end());
        Put(bytes, 32, kPage);
        Put(bytes, 44, uint32_t(directory.size() * 4));
        Put(bytes, 52, mapPage);
        // The map's first word names the directory page, but the directory words always go to page
        // 2, so changing directoryPage only moves the map's pointer.
        Put(bytes, kPage * mapPage, directoryPage);
        for (size_t i = 0; i < directory.size(); ++i) Put(bytes, kPage * 2 + 4 * i, directory[i]);
        return bytes;
    }

private:
    static void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        // Writes that would fall past the end are dropped, so a map page beyond the file leaves
        // the map unwritten instead of growing the buffer.
        if (at + 4 <= bytes.size()) std::memcpy(bytes.data() + at, &value, 4);
    }
    std::vector<uint32_t> sizes_;
    std::vector<uint32_t> pages_;
};

TEST(MsfDirectory, MarksFaultyStreamsAndEmptiesThem) {
    using msf::StreamFault;
    struct Case {
        const char* what;
        std::function<void(Container&)> damage;
        StreamFault fault;  // of stream 1
    } cases[] = {
        {"sound", [](Container&) {}, StreamFault::kNone},
        {"absent", [](Container& c) { c.sizes()[1] = 0xFFFFFFFF; c.pages().erase(c.pages().begin() + 1); },
         StreamFault::kNil},
        {"page beyond the file", [](Container& c) { c.pages()[1] = 100; }, StreamFault::kPageBeyondFile},
        {"size larger than the file", [](Container& c) { c.sizes()[1] = 0x7FFFFFFF; }, StreamFault::kLargerThanFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Container container({100, 200, 300});
        c.damage(container);
        // Only stream 1 is damaged; the absent case also drops its page, so stream 2's page list
        // starts one entry earlier and still names page 5.
        std::vector<uint8_t> bytes = container.Bytes();
        msf::Directory directory;
        std::string error;
        ASSERT_TRUE(msf::ReadDirectory(bytes, &directory, &error)) << error;
        ASSERT_EQ(directory.streams.size(), 3u);
        EXPECT_EQ(directory.streams[1].fault, c.fault);
        EXPECT_EQ(msf::DescribeFault(directory.streams[1]).empty(), c.fault == StreamFault::kNone);
        // The streams around it keep their places.
        EXPECT_EQ(directory.pageNumbers[directory.streams[2].firstPage], 5u);

        msf::EmptyFaultyStreams(bytes, directory);
        msf::Directory emptied;
        ASSERT_TRUE(msf::ReadDirectory(bytes, &emptied, &error)) << error;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(emptied.streams[i].fault, StreamFault::kNone) << i;
            // A faulty stream, including one marked absent, must come back with size 0; a sound
            // one keeps its size.
            uint32_t size = directory.streams[i].fault == StreamFault::kNone ? directory.streams[i].size : 0;
            EXPECT_EQ(emptied.streams[i].size, size) << i;
        }
        EXPECT_EQ(emptied.pageNumbers[emptied.streams[2].firstPage], 5u);
    }
}

// One damaged stream is only marked, but two oversized streams, or a 1536-byte stream that needs
// three pages while one is listed, refuse the whole directory. Setting byte 33 to 3 turns the
// little-endian page size 512 into 768.
TEST(MsfDirectory, RefusesWhatCannotBeRead) {
    struct Case {
        const char* what;
        std::function<void(Container&, std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"no container", [](Container&, std::vector<uint8_t>& b) { b[0] = 'm'; }},
        {"cut short", [](Container&, std::vector<uint8_t>& b) { b.resize(40); }},
        {"odd page size", [](Container&, std::vector<uint8_t>& b) { b[33] = 3; }},
        {"page map beyond the file", [](Container& c, std::vector<uint8_t>& b) { c.mapPage = 60; b = c.Bytes(); }},
        {"directory on the header page", [](Container& c, std::vector<uint8_t>& b) { c.directoryPage = 0; b = c.Bytes(); }},
        {"two sizes larger than the file",
         [](Container& c, std::vector<uint8_t>& b) { c.sizes()[0] = c.sizes()[2] = 0x7FFFFFFF; b = c.Bytes(); }},
        {"page lists longer than the directory",
         [](Container& c, std::vector<uint8_t>& b) { c.sizes()[2] = 3 * kPage; b = c.Bytes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Container container({100, 200, 300});
        std::vector<uint8_t> bytes = container.Bytes();
        // Damage to the container is rebuilt through Bytes; the rest edits the bytes directly,
        // such as cutting the file to 40 bytes, inside the header.
        c.damage(container, bytes);
        msf::Directory directory;
        std::string error;
        EXPECT_FALSE(msf::ReadDirectory(bytes, &directory, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
