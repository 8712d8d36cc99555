// A chained hash table of named symbol objects: 4096 buckets, the one-at-a-
// time hash over the name's bytes taken as signed characters, insertion at
// the end of a bucket's chain. The chain link lives in the object. The
// bucket array is allocated, zeroed, on the first insertion.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "symbols/vSymType.h"

class SymNameTable {
public:
    static constexpr uint32_t kBuckets = 4096;

    explicit SymNameTable(NameTableId id) : id_(id) {}

    static uint32_t Hash(std::string_view name);

    // Appends the object to its bucket's chain; an empty name is never entered.
    void Insert(vSymTypeHashTable* object);
    // Unlinks the object when this table holds it; answers whether it did.
    bool Remove(vSymTypeHashTable* object);

    // First object of the name's bucket with that name that `accept` takes.
    template <typename Accept>
    vSymTypeHashTable* Find(std::string_view name, Accept accept) const {
        if (!buckets_ || name.empty()) return nullptr;
        for (vSymTypeHashTable* o = buckets_[Hash(name) % kBuckets]; o; o = o->hashLink)
            if (o->name == name && accept(o)) return o;
        return nullptr;
    }

    // Visits buckets in index order and each chain from its head.
    template <typename Visit>
    void ForEach(Visit visit) const {
        if (!buckets_) return;
        for (uint32_t b = 0; b < kBuckets; ++b)
            for (vSymTypeHashTable* o = buckets_[b]; o; o = o->hashLink) visit(o);
    }

private:
    NameTableId id_;
    std::unique_ptr<vSymTypeHashTable*[]> buckets_;
};
