// A read-only window on untrusted bytes (a mapped file, a stream buffer, a
// record) whose reads never leave the window: every little-endian read
// answers 0 outside it, and callers test `Fits` first where a missing value
// matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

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
    ByteView Sub(uint64_t offset, uint64_t length) const {
        return Fits(offset, length) ? ByteView(data_ + offset, static_cast<size_t>(length)) : ByteView();
    }
    // The window cut to its first `length` bytes (all of it when shorter).
    ByteView Prefix(uint64_t length) const { return ByteView(data_, length < size_ ? length : size_); }

    bool StartsWith(std::string_view bytes) const {
        return Fits(0, bytes.size()) && std::memcmp(data_, bytes.data(), bytes.size()) == 0;
    }

    // The text at `offset` up to its NUL, or up to the window's end when no
    // NUL ends it (`*terminated` tells which); empty at or past the end.
    std::string_view TextAt(uint64_t offset, bool* terminated = nullptr) const {
        if (terminated) *terminated = false;
        if (offset >= size_) return {};
        const char* begin = reinterpret_cast<const char*>(data_ + offset);
        const void* nul = std::memchr(begin, 0, size_ - offset);
        if (terminated) *terminated = nul != nullptr;
        return std::string_view(begin, nul ? static_cast<const char*>(nul) - begin : size_ - offset);
    }

    // The NUL-terminated text at `offset`, or none when no NUL ends it inside
    // the window.
    std::optional<std::string_view> CString(uint64_t offset) const {
        bool terminated = false;
        std::string_view text = TextAt(offset, &terminated);
        if (!terminated) return std::nullopt;
        return text;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
