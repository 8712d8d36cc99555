// A reference-counted object: created with one reference, destroyed through
// its virtual destructor when the last reference is released. A destroyed
// object's count reads -999; AddRef and Release stop the program with a clear
// message when they meet a count of 0 or less (an object used after its last
// Release), in every build.
//
// Destruction never nests: an object whose last reference goes while another
// object is being destroyed (a phrase inside a phrase inside a phrase ...)
// is queued and destroyed after it, so that deeply nested expressions do not
// exhaust the stack when they are released.
#pragma once

#include <cstdint>

// AddRef and Release read the count of an object that may already be
// destroyed, to report that use; the undefined-behaviour sanitizer's type
// check would stop the program before the message.
#define ZREFOBJ_UNCHECKED_TYPE __attribute__((no_sanitize("vptr")))

class zRefObj {
public:
    zRefObj() = default;
    zRefObj(const zRefObj&) = delete;
    zRefObj& operator=(const zRefObj&) = delete;

    ZREFOBJ_UNCHECKED_TYPE void AddRef();
    // Deletes the object when the count reaches 0.
    ZREFOBJ_UNCHECKED_TYPE void Release();
    ZREFOBJ_UNCHECKED_TYPE int32_t RefCount() const { return count_; }

    static constexpr int32_t kDestroyed = -999;

protected:
    virtual ~zRefObj();

private:
    // Stops the program: the object is used after its last Release.
    [[noreturn]] ZREFOBJ_UNCHECKED_TYPE void UsedAfterRelease(const char* operation) const;

    int32_t count_ = 1;
};
