// The address index of the registry: the symbols of the symbol-name table
// with an address, sorted by address, rebuilt after any change of the table.
#include <algorithm>

#include "messages/zMessage.h"
#include "symbols/vMsSymType.h"

void vMsSymType::BuildAddressIndex() {
    addressIndex_.clear();
    symbolNames_.ForEach([this](vSymTypeHashTable* symbol) {
        if (symbol->GetAddress() != 0) addressIndex_.push_back(symbol);
    });
    std::stable_sort(addressIndex_.begin(), addressIndex_.end(),
                     [](const vSymType* a, const vSymType* b) { return a->GetAddress() < b->GetAddress(); });
    addressIndexStale_ = false;
}

// The recorded length of a symbol (a public keeps its own, others answer GetSize).
uint32_t vMsSymType::SymbolExtent(const vSymType* symbol) {
    if (symbol->tag == kTagPublicSymbol) return static_cast<const vSymTypePublic*>(symbol)->length;
    return symbol->GetSize();
}

vSymType* vMsSymType::FindSymbolByAddress(uint32_t address, vSymType** previous, vSymType** next) {
    vSymType* unusedPrevious = nullptr;
    vSymType* unusedNext = nullptr;
    if (!previous) previous = &unusedPrevious;
    if (!next) next = &unusedNext;
    *previous = *next = nullptr;

    if (addressIndexStale_) BuildAddressIndex();
    const auto& index = addressIndex_;
    if (index.empty() || address < index.front()->GetAddress()) return nullptr;

    // Nothing lies beyond the end of the last symbol.
    const vSymType* last = index.back();
    uint32_t lastStart = last->GetAddress();
    uint32_t lastExtent = 4;
    if (!IsImportSlot(lastStart)) {
        lastExtent = SymbolExtent(last);
        if (lastExtent == 0 || lastExtent == 0xFFFFFFFFu) lastExtent = 4096;
    }
    if (address - lastStart >= lastExtent && address >= lastStart) return nullptr;

    // The last entry starting at or before the address.
    auto after = std::upper_bound(index.begin(), index.end(), address,
                                  [](uint32_t a, const vSymType* s) { return a < s->GetAddress(); });
    size_t i = static_cast<size_t>(after - index.begin()) - 1;

    // A public sharing its address with another symbol gives way to it.
    if (index[i]->tag == kTagPublicSymbol) {
        uint32_t start = index[i]->GetAddress();
        if (i > 0 && index[i - 1]->tag != kTagPublicSymbol && index[i - 1]->GetAddress() == start) --i;
        else if (i + 1 < index.size() && index[i + 1]->tag != kTagPublicSymbol && index[i + 1]->GetAddress() == start)
            ++i;
    }

    vSymType* entry = index[i];
    vSymType* before = i > 0 ? index[i - 1] : nullptr;
    vSymType* following = i + 1 < index.size() ? index[i + 1] : nullptr;
    uint32_t start = entry->GetAddress();
    if (address == start) {
        *previous = before;
        *next = following;
        return entry;
    }
    if (address < start) {
        *next = entry;
        return nullptr;
    }
    uint32_t extent = IsImportSlot(start) ? 4 : SymbolExtent(entry);
    if (extent != 0xFFFFFFFFu && address - start < extent) {
        *previous = before;
        *next = following;
        return entry;
    }
    *previous = entry;
    *next = following;
    return nullptr;
}

bool vMsSymType::RemoveCrossSymbols(vSymType* owner) {
    if (!owner) return false;
    if (addressIndexStale_) BuildAddressIndex();
    auto at = std::find(addressIndex_.begin(), addressIndex_.end(), owner);
    if (at == addressIndex_.end()) return false;

    const uint32_t start = owner->GetAddress();
    const uint32_t length = SymbolExtent(owner);
    bool removed = false;
    size_t i = static_cast<size_t>(at - addressIndex_.begin()) + 1;
    while (i < addressIndex_.size()) {
        vSymType* symbol = addressIndex_[i];
        uint32_t offset = symbol->GetAddress() - start;
        if (offset >= length) break;
        uint64_t end = uint64_t{offset} + SymbolExtent(symbol);
        if (end > length) {
            gMessage.Message(kMsgWarn, "SymType: Cross symbols: " + owner->GetName() + " " + symbol->GetName());
            break;
        }
        if (onSymbolRemoved) onSymbolRemoved(symbol->GetAddress());
        addressIndex_.erase(addressIndex_.begin() + static_cast<ptrdiff_t>(i));
        DeleteObject(symbol);  // detaches it and takes it out of the symbol-name table
        removed = true;
    }
    if (removed) addressIndexStale_ = true;
    return removed;
}
