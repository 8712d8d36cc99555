// The bytes of a test file: its whole text, or its bytes to damage a copy of
// it (little-endian 32-bit words read and written at byte offsets).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_files {

// The whole content of a file, empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }
    size_t Size() const { return bytes_.size(); }
    uint32_t U32(uint64_t at) const {
        uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + at, 4);
        return value;
    }
    void Put(uint64_t at, uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
    void Write(const std::filesystem::path& path) const {
        std::ofstream(path, std::ios::binary).write(bytes_.data(), std::streamsize(bytes_.size()));
    }

private:
    std::vector<char> bytes_;
};

}  // namespace test_files
