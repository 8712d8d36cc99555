// Fixed-size records taken from and returned to a free list.
//
// A pool is made with an element size, a chunk size (elements per chunk;
// 65536 / element size when 0) and an initial count allocated at once. When
// the free list is empty the pool grows by one chunk. Returning a record
// pushes it on the free list; memory goes back to the system only when the
// pool is destroyed. When pooling is switched off (process-wide, read when a
// pool is made), records come from and go back to the system allocator.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

class RecordPool {
public:
    // The process-wide switch; on unless a caller turns it off before making pools.
    static bool pooling;

    RecordPool(size_t elementSize, size_t chunkSize, size_t initialCount);
    ~RecordPool();
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    void* Alloc();
    void Free(void* record);

    size_t ChunkSize() const { return chunkSize_; }
    bool Pooled() const { return pooled_; }
    // Blocks taken from the system allocator so far (the initial block counts as one).
    size_t SystemAllocations() const { return systemAllocations_; }
    size_t FreeCount() const { return freeCount_; }
    size_t InUse() const { return inUse_; }

private:
    struct FreeRecord { FreeRecord* next; };
    void AddBlock(size_t count);

    size_t elementSize_;
    size_t chunkSize_;
    bool pooled_;
    FreeRecord* freeList_ = nullptr;
    // The part of the newest block never handed out.
    char* unused_ = nullptr;
    char* unusedEnd_ = nullptr;
    std::vector<void*> blocks_;
    size_t systemAllocations_ = 0;
    size_t freeCount_ = 0;
    size_t inUse_ = 0;
};

// A pool of objects of one type: constructs on New, destroys on Delete.
template <typename T>
class ObjectPool {
public:
    ObjectPool(size_t chunkSize, size_t initialCount) : pool_(sizeof(T), chunkSize, initialCount) {}

    template <typename... Args>
    T* New(Args&&... args) { return new (pool_.Alloc()) T(std::forward<Args>(args)...); }

    void Delete(T* object) {
        if (!object) return;
        object->~T();
        pool_.Free(object);
    }

    RecordPool& Pool() { return pool_; }

private:
    RecordPool pool_;
};
