// Member search over a small hand-built registry: nested structures, arrays,
// bit fields, unions with their fallback, classes with virtual tables and
// bases, hostile cycles; the member at an offset and retyping an owner.
#include <gtest/gtest.h>

#include "operands/MemberPath.h"
#include "tests/symbols/SymbolTestSupport.h"

namespace {

using namespace operands;

struct MemberPathTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};
    vSymTypeUDT* point = nullptr;   // { int x; int y; }
    vSymTypeUDT* outer = nullptr;   // id, pos, pts[3], codes[4], lo:3, hi:5, tail
    vSymTypeArray* points = nullptr;
    vSymTypeUDT* value = nullptr;   // union { double d; int i; short s; }
    vSymTypeUDT* split = nullptr;   // union { int raw; struct { short lo, hi; } parts; }
    vSymTypeUDT* pair = nullptr;    // struct Pair : Point { int z; }
    vSymTypeUDT* animal = nullptr;  // virtual; legs
    vSymTypeUDT* dog = nullptr;     // : Animal; tail
    vSymTypeUDT* walker = nullptr;  // virtual, 4 bytes
    vSymTypeUDT* both = nullptr;    // : Animal, Walker at 8

    void SetUp() override {
        gSymTypes = &registry;
        point = Struct("Point", 8, {{"x", t.intType, 0}, {"y", t.intType, 4}});
        points = registry.CreateArray(3, point, t.intType, 24, true, true);
        outer = Struct("Outer", 48, {{"id", t.intType, 0}, {"pos", point, 4}, {"pts", points, 12}});
        Add(outer, "codes", registry.CreateArray(4, t.charType, t.intType, 4, true, true), 36 * 8, 32);
        Add(outer, "lo", t.uintType, 40 * 8, 3);
        Add(outer, "hi", t.uintType, 40 * 8 + 3, 5);
        Add(outer, "tail", t.intType, 44 * 8, 32);

        value = registry.CreateUDT("Value", 8, kUdtUnion, 0, true);
        Add(value, "d", t.doubleType, 0, 64);
        Add(value, "i", t.intType, 0, 32);
        Add(value, "s", t.shortType, 0, 16);
        auto* halves = Struct("Halves", 4, {{"lo", t.shortType, 0}, {"hi", t.shortType, 2}});
        split = registry.CreateUDT("Split", 4, kUdtUnion, 0, true);
        Add(split, "raw", t.intType, 0, 32);
        Add(split, "parts", halves, 0, 32);

        pair = Struct("Pair", 12, {{"z", t.intType, 8}});
        pair->AddBaseClass(point, 3, 0);

        animal = Struct("Animal", 8, {{"legs", t.intType, 4}});
        animal->vtableShape = registry.CreateVTableShape(2, true);
        dog = Struct("Dog", 12, {{"tail", t.intType, 8}});
        dog->AddBaseClass(animal, 3, 0);
        dog->vtableShape = registry.CreateVTableShape(3, true);
        walker = Struct("Walker", 4, {});
        walker->vtableShape = registry.CreateVTableShape(1, true);
        both = Struct("Both", 12, {});
        both->AddBaseClass(animal, 3, 0);
        both->AddBaseClass(walker, 3, 8);
        both->vtableShape = registry.CreateVTableShape(2, true);
    }
    void TearDown() override { gSymTypes = nullptr; }

    struct Field {
        const char* name;
        vSymType* type;
        uint32_t byteOffset;
    };
    vSymTypeUDT* Struct(const char* name, uint32_t size, std::initializer_list<Field> fields) {
        auto* udt = registry.CreateUDT(name, size, kUdtStruct, 0, true);
        for (const Field& f : fields) Add(udt, f.name, f.type, f.byteOffset * 8, f.type->GetSize() * 8);
        return udt;
    }
    static vSymTypeData* Add(vSymTypeUDT* udt, const char* name, vSymType* type, uint32_t bitOffset, uint32_t bits) {
        return udt->AddMember(name, type, bitOffset, bits, kAccessPublic, false, true, true);
    }
    static vSymTypeData* Member(vSymTypeUDT* udt, const std::string& name) {
        for (vSymTypeData* m : udt->members)
            if (m->name == name) return m;
        return nullptr;
    }
};

struct PathCase {
    const char* udt;
    int32_t offset;
    int32_t width;
    int mode;
    int answer;
    const char* name;  // checked when the answer is 1 or 3
    const char* type;  // the found type's name ("" for no check)
};

TEST_F(MemberPathTest, PathsByOffsetWidthAndMode) {
    const PathCase cases[] = {
        // plain members, a nested structure, an array of structures, bit fields
        {"Outer", 0, 4, 1, kPathFound, "id", "int"},
        {"Outer", 4, 8, 1, kPathFound, "pos", "Point"},  // a named structure at its start is the member
        {"Outer", 4, 4, 0, kPathFound, "pos.x", "int"},  // mode 0 goes down to the datum
        {"Outer", 8, 4, 1, kPathFound, "pos.y", "int"},
        {"Outer", 6, 2, 1, kPathUnnamed, "", ""},        // inside pos.x
        {"Outer", 12, 24, 1, kPathFound, "pts", "Point[]"},
        {"Outer", 12, 4, 0, kPathFound, "pts[0]", "Point"},
        {"Outer", 24, 4, 1, kPathFound, "pts[1].y", "int"},
        {"Outer", 28, 4, 1, kPathFound, "pts[2]", "Point"},
        {"Outer", 37, 1, 1, kPathFound, "codes[1]", "char"},
        {"Outer", 36, 4, 0, kPathFound, "codes[0]", "char"},
        {"Outer", 40, 4, 1, kPathNarrower, "lo", "unsigned int"},  // a 3-bit field read as a dword
        {"Outer", 41, 1, 1, kPathNone, "", ""},          // unused bits of the bit-field unit
        {"Outer", 44, 2, 1, kPathFound, "tail", "int"},
        {"Outer", 48, 4, 1, kPathNone, "", ""},          // at the size
        {"Outer", -4, 4, 1, kPathNone, "", ""},
        {"Outer", 0x7FFFFFFF, 4, 1, kPathNone, "", ""},
        // a union: mode 1 takes the first member, mode 0 the one of the access width or the fallback
        {"Value", 0, 4, 1, kPathFound, "d", "double"},
        {"Value", 0, 2, 0, kPathFound, "s", "short"},
        {"Value", 0, 4, 0, kPathFound, "i", "int"},
        {"Value", 0, 1, 0, kPathFound, "s", "short"},    // no member of the width: the last fallback
        {"Value", 2, 2, 1, kPathNone, "", ""},           // inside d, and no structure member
        {"Split", 2, 2, 1, kPathFound, "parts.hi", "short"},  // inside raw: the union search
        {"Split", 2, 4, 1, kPathNarrower, "parts.hi", "short"},  // which keeps a narrower member narrower
        // bases: the base itself in mode 1, its members inside it
        {"Pair", 0, 4, 1, kPathFound, "(Point*)this", "Point"},
        {"Pair", 0, 4, 0, kPathFound, "x", "int"},
        {"Pair", 4, 4, 1, kPathFound, "y", "int"},
        {"Pair", 8, 4, 1, kPathFound, "z", "int"},
        // virtual tables: at 0 of a class with a table shape, and where a table is recorded
        {"Dog", 0, 4, 1, kPathFound, "vftable", "`vftable'"},
        {"Dog", 4, 4, 1, kPathFound, "legs", "int"},
        {"Dog", 8, 4, 1, kPathFound, "tail", "int"},
        {"Both", 8, 4, 1, kPathFound, "(Walker*)this", "Walker"},  // no table recorded at 8
        {"Both", 8, 4, 0, kPathFound, "vftable", "`vftable'"},     // the base has a table shape
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.udt) + " +" + std::to_string(c.offset) + " w" + std::to_string(c.width) + " mode " +
                     std::to_string(c.mode));
        auto* udt = AsUDT(registry.FindType(kTagUDT, c.udt));
        ASSERT_NE(udt, nullptr);
        std::string name = "untouched";
        vSymType* type = nullptr;
        EXPECT_EQ(FindMemberPath(udt, &name, &type, c.offset, c.width, c.mode), c.answer);
        if (c.answer == kPathFound || c.answer == kPathNarrower) {
            EXPECT_EQ(name, c.name);
            ASSERT_NE(type, nullptr);
            if (*c.type) {
                EXPECT_EQ(type->GetName(), c.type);
            }
        }
        if (c.answer == kPathNone) {
            EXPECT_EQ(name, "untouched");
            EXPECT_TRUE(MemberSearchResult().empty());
        }
    }
}

TEST_F(MemberPathTest, ArrayStepsFillTheResultVector) {
    std::string name;
    vSymType* type = nullptr;
    ASSERT_EQ(FindMemberPath(outer, &name, &type, 24, 4, 1), kPathFound);
    ASSERT_EQ(MemberSearchResult().size(), 1u);
    EXPECT_EQ(MemberSearchResult()[0], (TypeRef{nullptr, points, 4}));  // pts[1], 4 bytes into the element

    ASSERT_EQ(FindMemberPath(outer, &name, &type, 12, 4, 0), kPathFound);  // pts[0]
    ASSERT_EQ(MemberSearchResult().size(), 1u);
    EXPECT_EQ(MemberSearchResult()[0], (TypeRef{nullptr, points, 0}));

    // A search from outside starts afresh.
    ASSERT_EQ(FindMemberPath(outer, &name, &type, 0, 4, 1), kPathFound);
    EXPECT_TRUE(MemberSearchResult().empty());
}

TEST_F(MemberPathTest, VirtualTablePointersAndTheVftableType) {
    EXPECT_EQ(registry.FindType(kTagSpecialType, "`vftable'"), nullptr);
    vSymType* vftable = VftableType();  // created when missing
    ASSERT_NE(vftable, nullptr);
    EXPECT_EQ(vftable, registry.FindSpecial("`vftable'", 2));
    EXPECT_EQ(VftableType(), vftable);

    both->AddVfptr(8, 0x402000);  // the table of the Walker part
    std::string name;
    vSymType* type = nullptr;
    EXPECT_EQ(FindMemberPath(both, &name, &type, 8, 4, 1), kPathFound);
    EXPECT_EQ(name, "vftable");
    EXPECT_EQ(type, vftable);
    EXPECT_EQ(MemberAtOffset(both, 8), vftable);
    EXPECT_EQ(MemberAtOffset(dog, 0), vftable);
}

TEST_F(MemberPathTest, MemberAtOffsetDescendsIntoBasesAndStructures) {
    EXPECT_EQ(MemberAtOffset(outer, 0), Member(outer, "id"));
    EXPECT_EQ(MemberAtOffset(outer, 4), Member(outer, "pos"));  // the member starting there, not its first part
    EXPECT_EQ(MemberAtOffset(outer, 8), Member(point, "y"));
    EXPECT_EQ(MemberAtOffset(outer, 6), nullptr);
    EXPECT_EQ(MemberAtOffset(outer, 48), nullptr);
    EXPECT_EQ(MemberAtOffset(outer, -1), nullptr);
    EXPECT_EQ(MemberAtOffset(pair, 0), Member(point, "x"));
    EXPECT_EQ(MemberAtOffset(pair, 4), Member(point, "y"));
    EXPECT_EQ(MemberAtOffset(dog, 4), Member(animal, "legs"));
    auto* mixed = Struct("Mixed", 8, {});
    mixed->AddBaseClass(animal, 3, 0);  // no table shape of its own
    EXPECT_EQ(MemberAtOffset(mixed, 0), VftableType());
}

// Classes that are their own base or member, as a hostile debug file may
// describe them: every search ends, and what cannot be named is not found.
TEST_F(MemberPathTest, CyclicTypeGraphsEnd) {
    auto* ouroboros = Struct("Ouroboros", 8, {{"a", t.intType, 4}});
    ouroboros->AddBaseClass(ouroboros, 3, 0);
    auto* hydra = Struct("Hydra", 8, {});
    for (int i = 0; i < 8; ++i) hydra->AddBaseClass(hydra, 3, 0);  // would branch at every level
    auto* nest = registry.CreateUDT("Nest", 8, kUdtStruct, 0, true);
    Add(nest, "self", nest, 0, 64);
    auto* ping = registry.CreateUDT("Ping", 8, kUdtStruct, 0, true);
    auto* pong = registry.CreateUDT("Pong", 8, kUdtUnion, 0, true);
    Add(ping, "", pong, 0, 64);  // anonymous members lead from one to the other
    Add(pong, "", ping, 0, 64);
    auto* loop = registry.CreateUDT("Loop", 16, kUdtStruct, 0, true);
    Add(loop, "items", registry.CreateArray(2, loop, t.intType, 16, true, true), 0, 128);

    struct CycleCase {
        vSymTypeUDT* udt;
        int32_t offset;
        int mode;
        int answer;
        const char* name;
    };
    const CycleCase cases[] = {
        {ouroboros, 4, 1, kPathFound, "a"},  // the walk goes on past the base that finds nothing
        {ouroboros, 0, 1, kPathFound, "(Ouroboros*)this"},
        {ouroboros, 0, 0, kPathNone, ""},
        {ouroboros, 2, 1, kPathNone, ""},
        {hydra, 0, 1, kPathFound, "(Hydra*)this"},
        {hydra, 0, 0, kPathNone, ""},
        {hydra, 2, 1, kPathNone, ""},
        {hydra, 4, 0, kPathNone, ""},
        {nest, 0, 1, kPathFound, "self"},
        {nest, 0, 0, kPathNone, ""},
        {nest, 2, 1, kPathNone, ""},
        {ping, 0, 1, kPathNone, ""},
        {ping, 2, 0, kPathNone, ""},
        {pong, 4, 1, kPathNone, ""},
        {loop, 0, 1, kPathFound, "items"},
        {loop, 0, 0, kPathFound, "items[0]"},
        {loop, 4, 1, kPathNone, ""},  // element after element of itself
        {loop, 12, 0, kPathNone, ""},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.udt->name + " +" + std::to_string(c.offset) + " mode " + std::to_string(c.mode));
        std::string name;
        vSymType* type = nullptr;
        EXPECT_EQ(FindMemberPath(c.udt, &name, &type, c.offset, 2, c.mode), c.answer);
        EXPECT_EQ(name, c.name);
        if (c.answer == kPathNone) {
            EXPECT_TRUE(MemberSearchResult().empty());
        }
        EXPECT_EQ(MemberAtOffset(c.udt, 2), nullptr);
    }
    EXPECT_EQ(MemberAtOffset(ouroboros, 0), nullptr);
}

TEST_F(MemberPathTest, ElementsWithoutSizeAreNotDividedBy) {
    auto* hollow = registry.CreateUDT("Hollow", 0, kUdtStruct, 0, false);
    auto* holder = registry.CreateUDT("Holder", 16, kUdtStruct, 0, true);
    Add(holder, "cells", registry.CreateArray(4, hollow, t.intType, 16, true, true), 0, 128);
    std::string name;
    vSymType* type = nullptr;
    EXPECT_EQ(FindMemberPath(holder, &name, &type, 4, 4, 1), kPathUnnamed);
    EXPECT_EQ(FindMemberPath(holder, &name, &type, 0, 4, 1), kPathFound);
    EXPECT_EQ(name, "cells");
}

TEST_F(MemberPathTest, RetypingAStructureMember) {
    auto* record = Struct("Record", 12, {{"a", t.intType, 0}, {"b", t.intType, 4}, {"c", t.intType, 8}});
    bool sizeChanged = true;
    // Larger: the member swallows the one it now covers; the size stays.
    ASSERT_TRUE(RetypeOwner(TypeRef{t.intType, record, 0}, t.doubleType, &sizeChanged));
    EXPECT_FALSE(sizeChanged);
    EXPECT_EQ(symtest::MemberNames(record), "a c");
    EXPECT_EQ(Member(record, "a")->type, t.doubleType);
    EXPECT_EQ(Member(record, "a")->BitLength(), 64u);
    // Beyond the end: the structure grows.
    ASSERT_TRUE(RetypeOwner(TypeRef{t.intType, record, 8}, t.doubleType, &sizeChanged));
    EXPECT_TRUE(sizeChanged);
    EXPECT_EQ(record->size, 16u);
    // Smaller: the bit length shrinks.
    ASSERT_TRUE(RetypeOwner(TypeRef{t.doubleType, record, 0}, t.shortType, &sizeChanged));
    EXPECT_FALSE(sizeChanged);
    EXPECT_EQ(Member(record, "a")->BitLength(), 16u);
    std::string name;
    vSymType* type = nullptr;
    EXPECT_EQ(FindMemberPath(record, &name, &type, 4, 4, 1), kPathNone);  // b is gone, nothing covers it now

    // Inside a nested structure and a base: the member that holds the offset is retyped there.
    auto* box = Struct("Box", 16, {{"tag", t.intType, 0}, {"rec", record, 4}});
    ASSERT_TRUE(RetypeOwner(TypeRef{t.doubleType, box, 12}, t.floatType, &sizeChanged));
    EXPECT_EQ(Member(record, "c")->type, t.floatType);
    ASSERT_TRUE(RetypeOwner(TypeRef{t.intType, pair, 4}, t.uintType, &sizeChanged));
    EXPECT_EQ(Member(point, "y")->type, t.uintType);

    // A base inside the enlarged range stays.
    auto* odd = Struct("Odd", 12, {{"a", t.intType, 0}});
    odd->AddBaseClass(point, 3, 4);
    ASSERT_TRUE(RetypeOwner(TypeRef{t.intType, odd, 0}, registry.CreateArray(3, t.intType, t.intType, 12, true, true),
                            &sizeChanged));
    EXPECT_NE(odd->FindBaseAtOffset(4), nullptr);
    EXPECT_EQ(odd->members.Count(), 2);

    // No member at the offset, the virtual-table pointer, no owner, another owner: nothing taken.
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, outer, 6}, t.shortType, &sizeChanged));
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, dog, 0}, t.intType, &sizeChanged));
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, nullptr, 0}, t.shortType, &sizeChanged));
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, points, 0}, t.shortType, &sizeChanged));
    EXPECT_FALSE(sizeChanged);
}

TEST_F(MemberPathTest, RetypingAnArgumentOrADatum) {
    auto* signature = registry.CreateFunctionType(kCallCdecl, 2, true, true);
    signature->returnType = t.intType;
    signature->AddArgument(t.intType, "n", true);
    signature->AddArgument(t.charType, "c", true);
    bool sizeChanged = true;
    EXPECT_TRUE(RetypeOwner(TypeRef{t.intType, signature, -1}, t.uintType, &sizeChanged));
    EXPECT_EQ(signature->returnType, t.uintType);
    EXPECT_TRUE(RetypeOwner(TypeRef{t.charType, signature, 1}, t.charType, &sizeChanged));
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, signature, 0}, t.doubleType, &sizeChanged));  // another size
    EXPECT_EQ(signature->arguments[0]->type, t.intType);
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, signature, 2}, t.intType, &sizeChanged));
    EXPECT_FALSE(RetypeOwner(TypeRef{t.intType, signature, -2}, t.intType, &sizeChanged));
    EXPECT_FALSE(sizeChanged);

    vSymTypeData* datum = registry.CreateGlobalData(nullptr, "gCount", 0, 0x404000, t.intType, false);
    EXPECT_TRUE(RetypeOwner(TypeRef{t.intType, datum, 0}, t.uintType, &sizeChanged));
    EXPECT_FALSE(sizeChanged);
    EXPECT_TRUE(RetypeOwner(TypeRef{t.uintType, datum, 0}, outer, &sizeChanged));
    EXPECT_TRUE(sizeChanged);
    EXPECT_EQ(datum->type, outer);
}

}  // namespace
