// The growable array shared by the whole decompiler: data, capacity and count.
//
// Its growth and removal rules are part of the behaviour, because the order of
// elements decides the order of later output:
//  - appending to a full array grows the capacity by half of the current
//    capacity, and by at least 16 elements;
//  - inserting at the front (or at an index) shifts the following elements up;
//  - removing by index moves the last element into the gap (order not kept);
//  - removing by value keeps the order of the remaining elements.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class Array {
public:
    using size_type = int;

    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    bool Empty() const { return items_.empty(); }

    T& operator[](int i) { return items_[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
    T& Last() { return items_.back(); }
    const T& Last() const { return items_.back(); }

    T* begin() { return items_.data(); }
    T* end() { return items_.data() + items_.size(); }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + items_.size(); }

    // Appends and answers the index of the new element.
    int Add(const T& value) {
        Reserve(Count() + 1);
        items_.push_back(value);
        return Count() - 1;
    }

    // Appends only when the value is not present; answers its index.
    int AddUnique(const T& value) {
        int found = Find(value);
        return found >= 0 ? found : Add(value);
    }

    void InsertAt(int index, const T& value) {
        Reserve(Count() + 1);
        items_.insert(items_.begin() + index, value);
    }
    void InsertFront(const T& value) { InsertAt(0, value); }

    // Removes the element at `index` by moving the last element into its place.
    void RemoveAt(int index) {
        size_t i = static_cast<size_t>(index);
        if (i + 1 != items_.size()) items_[i] = items_.back();
        items_.pop_back();
    }

    // Removes the element at `index` and shifts the following ones down.
    void RemoveAtKeepOrder(int index) { items_.erase(items_.begin() + index); }

    // Removes the first element equal to `value`, keeping the order of the rest.
    // Answers whether one was removed.
    bool Remove(const T& value) {
        int i = Find(value);
        if (i < 0) return false;
        RemoveAtKeepOrder(i);
        return true;
    }

    // Index of the first element equal to `value`, or -1.
    int Find(const T& value) const {
        auto it = std::find(items_.begin(), items_.end(), value);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }
    bool Contains(const T& value) const { return Find(value) >= 0; }

    void SetCount(int count) {
        Reserve(count);
        items_.resize(static_cast<size_t>(count));
    }
    void Clear() { items_.clear(); }
    // Gives the storage back, as a fresh array has none.
    void Free() { std::vector<T>().swap(items_); }

private:
    // Grows by max(16, capacity / 2) steps until `needed` fits.
    void Reserve(int needed) {
        int capacity = Capacity();
        if (needed <= capacity) return;
        while (capacity < needed) capacity += std::max(16, capacity / 2);
        items_.reserve(static_cast<size_t>(capacity));
    }

    std::vector<T> items_;
};
