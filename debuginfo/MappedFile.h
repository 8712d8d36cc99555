// Read-only access to a file on disk: an open file and a read-only mapping of
// its whole contents, both released with their object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/ByteView.h"

// Whether `path` names an existing regular file.
bool FileExists(const std::string& path);

// A file opened for reading.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens an existing regular file; false when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// A read-only mapping of a whole file. An empty file cannot be mapped.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    bool Map(const MappedFile& file);
    ByteView View() const { return ByteView(static_cast<const uint8_t*>(base_), size_); }

private:
    void Unmap();
    void* base_ = nullptr;
    size_t size_ = 0;
};
