/*
 * Checks the support containers and text helpers by what they produce. It covers the growth and
 * removal rules of Array, ordering and searching in SortedTable, and when RecordPool reuses
 * records or asks the system for memory. It also covers construction and destruction through
 * ObjectPool, and the number and format helpers matching printf.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/text.h"
#include "support/Array.h"
#include "support/RecordPool.h"
#include "support/SortedTable.h"

namespace {

std::vector<int> Items(const Array<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST(Array, CapacityGrowsByHalfAndAtLeastSixteen) {
    Array<int> a;
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        a.Add(i);
        // Records each capacity once, as it changes; each step adds the larger of half the
        // capacity and 16, for example 108 + 54 = 162.
        if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
    }
    // 0 -> 16 -> 32 -> 48 -> 72 -> 108 -> 162 -> 243
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 72, 108, 162, 243}));
}

TEST(Array, RemovalRules) {
    struct Case {
        const char* what;
        void (*act)(Array<int>&);
        std::vector<int> expected;
    };
    // Each case starts from 10, 20, 30, 40, 50; removal by index does not keep order and puts 50
    // where 20 was, while removal by value shifts the rest down.
    const Case cases[] = {
        {"remove by index moves the last element into the gap", [](Array<int>& a) { a.RemoveAt(1); }, {10, 50, 30, 40}},
        {"remove the last by index", [](Array<int>& a) { a.RemoveAt(4); }, {10, 20, 30, 40}},
        {"remove by value keeps the order", [](Array<int>& a) { a.Remove(20); }, {10, 30, 40, 50}},
        {"remove an absent value changes nothing", [](Array<int>& a) { a.Remove(99); }, {10, 20, 30, 40, 50}},
        {"insert at the front shifts", [](Array<int>& a) { a.InsertFront(5); }, {5, 10, 20, 30, 40, 50}},
        {"add unique keeps one copy", [](Array<int>& a) { a.AddUnique(30); a.AddUnique(60); }, {10, 20, 30, 40, 50, 60}},
    };
    for (const Case& c : cases) {
        Array<int> a;
        for (int v : {10, 20, 30, 40, 50}) a.Add(v);
        c.act(a);
        EXPECT_EQ(Items(a), c.expected) << c.what;
    }
}

int CompareInts(const int& a, const int& b) { return a < b ? -1 : a > b ? 1 : 0; }

TEST(SortedTable, KeepsOrderAndSearches) {
    SortedTable<int> t(CompareInts);
    for (int v : {50, 10, 40, 20, 30, 20}) t.Insert(v);
    EXPECT_EQ(std::vector<int>(t.begin(), t.end()), (std::vector<int>{10, 20, 20, 30, 40, 50}));
    EXPECT_EQ(t.Find(10), 0);
    EXPECT_EQ(t.Find(20), 1);  // the first of equal elements
    EXPECT_EQ(t.Find(50), 5);
    // Absent keys give -1 whether they fall below the first, between two or above the last
    // element.
    EXPECT_EQ(t.Find(5), -1);
    EXPECT_EQ(t.Find(35), -1);
    EXPECT_EQ(t.Find(99), -1);
    // Removing index 0 shifts every later element down one, so 50 moves from 5 to 4.
    t.RemoveAt(0);
    EXPECT_EQ(t.Find(50), 4);
}

TEST(SortedTable, EqualElementsGoAfterPresentOnes) {
    struct Item { int key; int arrival; };
    // Keys compare by difference; arrival records insertion order so equal keys can be told apart.
    SortedTable<Item*> t([](Item* const& a, Item* const& b) { return a->key - b->key; });
    Item items[] = {{2, 0}, {1, 1}, {2, 2}, {2, 3}};
    for (Item& i : items) t.Insert(&i);
    ASSERT_EQ(t.Count(), 4);
    EXPECT_EQ(t[1]->arrival, 0);
    EXPECT_EQ(t[2]->arrival, 2);
    EXPECT_EQ(t[3]->arrival, 3);
    // FindBy compares elements against a bare key rather than an element, and finds the first key
    // 2 at index 1, after key 1.
    int index = t.FindBy(2, [](Item* const& e, int key) { return e->key - key; });
    EXPECT_EQ(index, 1);
}

TEST(RecordPool, ReusesRecordsAndGrowsByChunks) {
    // Here the pool starts with one system block of 8 records and adds blocks of 4 when the free
    // list runs out, so the ninth Alloc leaves 3 free.
    RecordPool pool(24, 4, 8);
    EXPECT_EQ(pool.SystemAllocations(), 1u);
    EXPECT_EQ(pool.FreeCount(), 8u);
    std::vector<void*> taken;
    for (int i = 0; i < 8; ++i) taken.push_back(pool.Alloc());
    EXPECT_EQ(pool.SystemAllocations(), 1u);
    taken.push_back(pool.Alloc());  // empty: one chunk of 4 more
    EXPECT_EQ(pool.SystemAllocations(), 2u);
    EXPECT_EQ(pool.FreeCount(), 3u);
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    void* last = taken.back();
    pool.Free(last);
    EXPECT_EQ(pool.Alloc(), last);  // the free list is a stack
    EXPECT_EQ(pool.InUse(), 9u);
}

TEST(RecordPool, ChunkSizeDefaultsToSixtyFourKilobytes) {
    // With zero for the block count, a block holds 65536 / 32 = 2048 records, and a zero start
    // allocates nothing up front.
    RecordPool pool(32, 0, 0);
    EXPECT_EQ(pool.ChunkSize(), 65536u / 32);
    EXPECT_EQ(pool.SystemAllocations(), 0u);
}

TEST(RecordPool, SwitchedOffUsesTheSystemAllocator) {
    // The flag is reset right after construction, yet the pool stays unpooled: it is taken when
    // the pool is built, and each Alloc here goes to the system.
    RecordPool::pooling = false;
    RecordPool pool(16, 4, 100);
    RecordPool::pooling = true;
    EXPECT_FALSE(pool.Pooled());
    EXPECT_EQ(pool.SystemAllocations(), 0u);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(pool.SystemAllocations(), 2u);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.InUse(), 0u);
}

TEST(ObjectPool, ConstructsAndDestroys) {
    // Static so the local class's destructor can count without a capture.
    static int destroyed = 0;
    struct Record {
        std::string name;
        explicit Record(std::string n) : name(std::move(n)) {}
        ~Record() { ++destroyed; }
    };
    ObjectPool<Record> pool(16, 0);
    Record* r = pool.New("abc");
    EXPECT_EQ(r->name, "abc");
    pool.Delete(r);
    EXPECT_EQ(destroyed, 1);
    // Deleting null must not run a destructor.
    pool.Delete(nullptr);
    EXPECT_EQ(destroyed, 1);
}

// The number appenders give what printf gives, at the edges of their ranges;
// Format gives whole texts on both sides of its stack buffer.
TEST(Text, NumbersMatchPrintf) {
    const uint32_t values[] = {0, 1, 9, 0xA, 0xF, 0x10, 0xFF, 0x100, 0xFFFF, 0x10000, 0x401000, 0x7FFFFFFF,
                               0x80000000, 0xFFFFFFFF};
    for (uint32_t value : values) {
        for (int width : {0, 1, 2, 4, 8}) {
            std::string hex = "x";
            text::AppendHex(hex, value, width);
            EXPECT_EQ(hex, text::Format("x%0*X", width, value)) << value << " width " << width;
        }
        // Each value also as its negation and as a signed 32-bit number, so 0xFFFFFFFF is also
        // printed as -1.
        for (int64_t number : {int64_t(value), -int64_t(value), int64_t(int32_t(value))}) {
            std::string decimal = "d";
            text::AppendDecimal(decimal, number);
            EXPECT_EQ(decimal, text::Format("d%lld", static_cast<long long>(number)));
        }
    }
    // Lengths 510 to 513, plus the two brackets, straddle 512 characters, and 5000 goes far past.
    for (size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 5000u}) {
        std::string long_text(length, 'a');
        EXPECT_EQ(text::Format("<%s>", long_text.c_str()), std::string("<") + long_text + ">") << length;
    }
}

TEST(Text, Helpers) {
    EXPECT_EQ(text::Format("0x%08X", 0x401000u), "0x00401000");
    // The bound counts a terminating zero, as with snprintf, so 8 leaves seven characters.
    EXPECT_EQ(text::FormatBounded(8, "%s", "0123456789"), "0123456");
    EXPECT_TRUE(text::StartsWith("std::vector", "std::"));
    EXPECT_FALSE(text::StartsWith("st", "std::"));
    EXPECT_TRUE(text::EndsWith("name'", "'"));
    EXPECT_EQ(text::CompareNoCase("ABC", "abc"), 0);
    EXPECT_LT(text::CompareNoCase("abc", "abd"), 0);
    // With equal prefixes the longer text compares greater, whatever the case.
    EXPECT_GT(text::CompareNoCase("abcd", "ABC"), 0);
    // Every occurrence is replaced, so the two adjacent percent signs become two underscores.
    EXPECT_EQ(text::ReplaceAll("a%b%%c", "%", "_"), "a_b__c");
    // Both slash kinds separate path components; a bare name comes back whole.
    EXPECT_EQ(text::FileNamePart("C:\\dir/sub\\file.pdb"), "file.pdb");
    EXPECT_EQ(text::FileNamePart("file.pdb"), "file.pdb");
}

}  // namespace
