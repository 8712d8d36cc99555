/*
 * Keeps the bucket chains of one name table. Each object records in `table` which table holds it,
 * so Insert refuses an object already held and Remove only unlinks one whose record names this
 * table.
 */
#include "symbols/SymNameTable.h"

uint32_t SymNameTable::Hash(std::string_view name) {
    uint32_t h = 0;
    for (char c : name) {
        // Each character is sign-extended first: a byte 0xE9 adds 0xFFFFFFE9, not 0xE9.
        h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

void SymNameTable::Insert(vSymTypeHashTable* object) {
    if (!object || object->name.empty() || object->table != NameTableId::None) return;
    if (!buckets_) buckets_ = std::make_unique<vSymTypeHashTable*[]>(kBuckets);  // zeroed
    // Walking to the tail keeps equal names in insertion order, so Find answers the earliest one
    // entered.
    vSymTypeHashTable** link = &buckets_[Hash(object->name) % kBuckets];
    while (*link) link = &(*link)->hashLink;
    *link = object;
    object->hashLink = nullptr;
    object->table = id_;
}

bool SymNameTable::Remove(vSymTypeHashTable* object) {
    if (!buckets_ || !object || object->table != id_) return false;
    for (vSymTypeHashTable** link = &buckets_[Hash(object->name) % kBuckets]; *link; link = &(*link)->hashLink) {
        if (*link == object) {
            *link = object->hashLink;
            object->hashLink = nullptr;
            object->table = NameTableId::None;
            return true;
        }
    }
    return false;
}
