#include "support/RecordPool.h"

#include <algorithm>
#include <cstdlib>

bool RecordPool::pooling = true;

namespace {
constexpr size_t kAlignment = alignof(std::max_align_t);

size_t RoundedSize(size_t size) {
    size = std::max(size, sizeof(void*));
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}
}  // namespace

RecordPool::RecordPool(size_t elementSize, size_t chunkSize, size_t initialCount)
    : elementSize_(RoundedSize(elementSize)),
      chunkSize_(chunkSize ? chunkSize : std::max<size_t>(1, 65536 / elementSize_)),
      pooled_(pooling) {
    if (pooled_ && initialCount) AddBlock(initialCount);
}

RecordPool::~RecordPool() {
    for (void* block : blocks_) std::free(block);
}

void RecordPool::AddBlock(size_t count) {
    char* block = static_cast<char*>(std::malloc(count * elementSize_));
    if (!block) throw std::bad_alloc();
    blocks_.push_back(block);
    ++systemAllocations_;
    // The new records are handed out in address order once the free list is
    // empty; they are not threaded on it up front, so that a large block
    // costs no page of memory before its records are used.
    unused_ = block;
    unusedEnd_ = block + count * elementSize_;
    freeCount_ += count;
}

void* RecordPool::Alloc() {
    ++inUse_;
    if (!pooled_) {
        ++systemAllocations_;
        void* record = std::malloc(elementSize_);
        if (!record) throw std::bad_alloc();
        return record;
    }
    if (freeList_) {
        FreeRecord* record = freeList_;
        freeList_ = record->next;
        --freeCount_;
        return record;
    }
    if (unused_ == unusedEnd_) AddBlock(chunkSize_);
    --freeCount_;
    void* record = unused_;
    unused_ += elementSize_;
    return record;
}

void RecordPool::Free(void* record) {
    if (!record) return;
    --inUse_;
    if (!pooled_) {
        std::free(record);
        return;
    }
    auto* freed = static_cast<FreeRecord*>(record);
    freed->next = freeList_;
    freeList_ = freed;
    ++freeCount_;
}
