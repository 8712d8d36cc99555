// A run of parentheses (or brackets) kept on one element of an expression:
// bits 0-4 a signed count (-16..15), bit 5 the side: 0 that many opening marks
// before the element, 1 that many closing marks after it. An element holds
// marks on one side only, so adding marks of the other side cancels first.
#pragma once

#include <cstdint>

struct ParenField {
    uint32_t bits = 0;

    static constexpr uint32_t kCountMask = 0x1F;
    static constexpr uint32_t kClosingBit = 0x20;
    static constexpr int kMaxCount = 15;

    // The signed 5-bit count as stored.
    int Count() const {
        int count = static_cast<int>(bits & kCountMask);
        return count >= 16 ? count - 32 : count;
    }
    bool ClosingSide() const { return (bits & kClosingBit) != 0; }
    int Opening() const { return !ClosingSide() && Count() > 0 ? Count() : 0; }
    int Closing() const { return ClosingSide() && Count() > 0 ? Count() : 0; }
    bool Empty() const { return Count() == 0; }

    void Set(bool closing, int count) {
        bits = (closing ? kClosingBit : 0) | (static_cast<uint32_t>(count) & kCountMask);
    }
    void AddOpening(int n) { SetNet(Net() + n); }
    void AddClosing(int n) { SetNet(Net() - n); }
    void Clear() { bits = 0; }

    bool operator==(const ParenField&) const = default;

private:
    // Opening marks count positive, closing ones negative.
    int Net() const { return Opening() - Closing(); }
    void SetNet(int net) {
        if (net > kMaxCount) net = kMaxCount;
        if (net < -kMaxCount) net = -kMaxCount;
        Set(net < 0, net < 0 ? -net : net);
    }
};
