// A growable array kept ordered by a comparison routine that is installed
// once. Look-up is a binary search answering an index or -1; insertion keeps
// the order (an element equal to present ones goes after them).
#pragma once

#include "support/Array.h"

template <typename T>
class SortedTable {
public:
    // Answers <0, 0 or >0 as a orders before, with or after b.
    using Compare = int (*)(const T& a, const T& b);

    SortedTable() = default;
    explicit SortedTable(Compare compare) : compare_(compare) {}

    void SetCompare(Compare compare) { compare_ = compare; }

    int Count() const { return items_.Count(); }
    bool Empty() const { return items_.Empty(); }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Index of the first element that compares equal to `probe`, or -1.
    int Find(const T& probe) const {
        return FindBy(probe, [this](const T& element, const T& key) { return compare_(element, key); });
    }

    // Binary search with another key type; `order(element, key)` answers as Compare.
    template <typename Key, typename Order>
    int FindBy(const Key& key, Order order) const {
        int low = 0, high = Count();
        while (low < high) {  // first element not ordered before the key
            int mid = low + (high - low) / 2;
            if (order(items_[mid], key) < 0) low = mid + 1; else high = mid;
        }
        return low < Count() && order(items_[low], key) == 0 ? low : -1;
    }

    // Inserts after every element that does not order after `value`; answers the index.
    int Insert(const T& value) {
        int low = 0, high = Count();
        while (low < high) {
            int mid = low + (high - low) / 2;
            if (compare_(items_[mid], value) <= 0) low = mid + 1; else high = mid;
        }
        items_.InsertAt(low, value);
        return low;
    }

    void RemoveAt(int index) { items_.RemoveAtKeepOrder(index); }
    bool Remove(const T& value) { return items_.Remove(value); }
    void Clear() { items_.Clear(); }

private:
    Compare compare_ = nullptr;
    Array<T> items_;
};
