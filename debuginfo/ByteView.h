// A read-only window on bytes (a mapped file or a stream buffer) whose reads
// never leave the window: every little-endian read answers 0 outside it, and
// callers test `Fits` first where a missing value matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

class zByteView {
public:
    zByteView() = default;
    zByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    // Whether [offset, offset + length) lies inside the window; 64-bit
    // arguments so that sums of values read from a file cannot wrap.
    bool Fits(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    uint8_t U8(uint64_t offset) const { return Fits(offset, 1) ? data_[offset] : 0; }
    uint16_t U16(uint64_t offset) const {
        return Fits(offset, 2) ? static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8) : 0;
    }
    uint32_t U32(uint64_t offset) const {
        if (!Fits(offset, 4)) return 0;
        return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
               static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
    }

    // The bytes [offset, offset + length), or an empty view when they do not fit.
    zByteView Sub(uint64_t offset, uint64_t length) const {
        return Fits(offset, length) ? zByteView(data_ + offset, static_cast<size_t>(length)) : zByteView();
    }
    // The window cut to its first `length` bytes (all of it when shorter).
    zByteView Prefix(uint64_t length) const { return zByteView(data_, length < size_ ? length : size_); }

    bool StartsWith(std::string_view bytes) const {
        return Fits(0, bytes.size()) && std::memcmp(data_, bytes.data(), bytes.size()) == 0;
    }

    // The NUL-terminated text at `offset`, or none when no NUL ends it inside
    // the window.
    std::optional<std::string_view> CString(uint64_t offset) const {
        if (offset >= size_) return std::nullopt;
        const void* nul = std::memchr(data_ + offset, 0, size_ - offset);
        if (!nul) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(data_ + offset),
                                static_cast<const uint8_t*>(nul) - (data_ + offset));
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
