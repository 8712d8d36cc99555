/*
 * Keeps a read-only descriptor and a private read-only mapping of a whole file, each released by
 * its own destructor. A move leaves the source at -1 or null, so only one object closes or unmaps.
 * The mapping holds no descriptor and, under POSIX, stays valid after the file is closed.
 */
#include "debuginfo/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

bool FileExists(const std::string& path) {
    struct stat info;
    // Directories, devices and an empty path all answer false.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

MappedFile::~MappedFile() {
    if (fd_ >= 0) close(fd_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool MappedFile::Open(const std::string& path) {
    // Any earlier descriptor is closed first. On failure the object stays closed, while Path keeps
    // the earlier name.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!FileExists(path)) return false;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = path;
    return true;
}

MappedView::~MappedView() { Unmap(); }

MappedView::MappedView(MappedView&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
    if (this != &other) {
        Unmap();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedView::Unmap() {
    if (base_) munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
}

bool MappedView::Map(const MappedFile& file) {
    Unmap();
    struct stat info;
    // The size is taken from the open descriptor at this moment. A zero-length file is refused
    // because mmap rejects length 0.
    if (!file.IsOpen() || fstat(file.Descriptor(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    size_t size = static_cast<size_t>(info.st_size);
    void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Descriptor(), 0);
    if (base == MAP_FAILED) return false;
    base_ = base;
    size_ = size;
    return true;
}
