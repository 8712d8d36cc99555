// A reference-counted object: created with one reference, destroyed through
// its virtual destructor when the last reference is released. A destroyed
// object's count reads -999, which the debug check of AddRef and Release
// catches when something still uses it.
#pragma once

#include <cstdint>

class zRefObj {
public:
    zRefObj() = default;
    zRefObj(const zRefObj&) = delete;
    zRefObj& operator=(const zRefObj&) = delete;

    void AddRef();
    // Deletes the object when the count reaches 0.
    void Release();
    int32_t RefCount() const { return count_; }

    static constexpr int32_t kDestroyed = -999;

protected:
    virtual ~zRefObj();

private:
    int32_t count_ = 1;
};
