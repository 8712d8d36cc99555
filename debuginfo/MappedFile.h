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
class zFile {
public:
    zFile() = default;
    ~zFile();
    zFile(zFile&& other) noexcept;
    zFile& operator=(zFile&& other) noexcept;
    zFile(const zFile&) = delete;
    zFile& operator=(const zFile&) = delete;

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
class zMappedView {
public:
    zMappedView() = default;
    ~zMappedView();
    zMappedView(zMappedView&& other) noexcept;
    zMappedView& operator=(zMappedView&& other) noexcept;
    zMappedView(const zMappedView&) = delete;
    zMappedView& operator=(const zMappedView&) = delete;

    bool Map(const zFile& file);
    ByteView View() const { return ByteView(static_cast<const uint8_t*>(base_), size_); }

private:
    void Unmap();
    void* base_ = nullptr;
    size_t size_ = 0;
};
