// Adding members to UDTs: ordering, and the anonymous unions and
// structures rebuilt from the flat member lists of debug information.
#include <gtest/gtest.h>

#include "SymbolTestSupport.h"
#include "symbols/Declarations.h"

namespace {

using symtest::MemberNames;

struct AddMemberTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};

    vSymTypeData* Add(vSymTypeUDT* udt, const char* name, vSymType* type, uint32_t bitOffset, uint32_t bitLength) {
        return udt->AddMember(name, type, bitOffset, bitLength, kAccessPublic, false, true, true);
    }
    static vSymTypeUDT* TypeOf(const vSymTypeData* member) { return AsUDT(member->type); }
};

TEST_F(AddMemberTest, StructMembersAreSortedAndBasesComeFirst) {
    auto* empty = registry.CreateUDT("Empty", 1, kUdtStruct, 0, true);
    auto* s = registry.CreateUDT("S", 12, kUdtStruct, 0, true);
    s->AddBaseClass(empty, 3, 0);
    Add(s, "c", t.intType, 64, 32);
    Add(s, "a", t.intType, 0, 32);
    Add(s, "b", t.intType, 32, 32);
    EXPECT_EQ(MemberNames(s), "- a b c");  // the base entry, then members by offset
    EXPECT_EQ(s->members[0]->dataKind, static_cast<uint32_t>(kDataBaseMember));
    EXPECT_EQ(s->members[1]->parent, s);
    EXPECT_TRUE(registry.CollectedUnions().Empty());
}

TEST_F(AddMemberTest, UnionMembersKeepArrivalOrderAndAreNotDoubled) {
    auto* u = registry.CreateUDT("U", 8, kUdtUnion, 0, true);
    Add(u, "wide", t.doubleType, 0, 64);
    Add(u, "narrow", t.charType, 0, 8);
    Add(u, "mid", t.intType, 0, 32);
    EXPECT_EQ(Add(u, "narrow", t.charType, 0, 8), nullptr);  // same name and offset: kept once
    EXPECT_NE(Add(u, "narrow", t.charType, 32, 8), nullptr);  // another offset is another member
    EXPECT_EQ(MemberNames(u), "wide narrow mid narrow");
    ASSERT_EQ(registry.CollectedUnions().Count(), 1);  // collected once
    EXPECT_EQ(registry.CollectedUnions()[0], u);

    auto* untyped = registry.CreateUDT("V", 4, kUdtUnion, 0, true);
    Add(untyped, "x", nullptr, 0, 32);
    EXPECT_EQ(registry.CollectedUnions().Count(), 1);  // only unions that receive typed members
}

TEST_F(AddMemberTest, SharedOffsetBuildsAnAnonymousUnionAndInnerOffsetsAStructure) {
    auto* s = registry.CreateUDT("S", 4, kUdtStruct, 0, true);
    Add(s, "a", t.intType, 0, 32);
    EXPECT_EQ(Add(s, "a", t.intType, 0, 32), nullptr);  // the same member again
    Add(s, "b", t.intType, 0, 32);
    ASSERT_EQ(s->members.Count(), 1);
    vSymTypeUDT* overlay = TypeOf(s->members[0]);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->IsUnion());
    EXPECT_EQ(overlay->name, "");
    EXPECT_EQ(overlay->size, 4u);
    EXPECT_EQ(s->members[0]->BitLength(), 32u);
    EXPECT_EQ(MemberNames(overlay), "a b");
    EXPECT_EQ(overlay->members[0]->parent, overlay);

    // Inside the union's extent but not at its start: joins a structure with
    // the union's last member.
    Add(s, "c", t.shortType, 16, 16);
    ASSERT_EQ(overlay->members.Count(), 2);
    EXPECT_EQ(overlay->members[0]->name, "a");
    vSymTypeUDT* structure = TypeOf(overlay->members[1]);
    ASSERT_NE(structure, nullptr);
    EXPECT_FALSE(structure->IsUnion());
    EXPECT_EQ(MemberNames(structure), "b c");
    EXPECT_EQ(structure->members[1]->BitOffset(), 16u);
    EXPECT_EQ(structure->size, 4u);

    // A member starting inside the union and reaching past it grows the
    // structure and the union; one starting after the union stays outside.
    Add(s, "e", t.shortType, 24, 16);
    EXPECT_EQ(MemberNames(structure), "b c e");
    EXPECT_EQ(structure->size, 5u);
    EXPECT_EQ(overlay->size, 5u);
    Add(s, "f", t.intType, 32, 32);
    EXPECT_EQ(MemberNames(s), "- f");
}

TEST_F(AddMemberTest, SharedOffsetOfAnEarlierMemberGathersTheRestInAStructure) {
    auto* s = registry.CreateUDT("S", 8, kUdtStruct, 0, true);
    Add(s, "a", t.intType, 0, 32);
    Add(s, "b", t.intType, 32, 32);
    Add(s, "c", t.doubleType, 0, 64);
    ASSERT_EQ(s->members.Count(), 1);
    vSymTypeUDT* overlay = TypeOf(s->members[0]);
    ASSERT_TRUE(overlay && overlay->IsUnion());
    EXPECT_EQ(overlay->size, 8u);
    EXPECT_EQ(s->members[0]->BitLength(), 64u);
    EXPECT_EQ(MemberNames(overlay), "- c");
    vSymTypeUDT* structure = TypeOf(overlay->members[0]);
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(MemberNames(structure), "a b");
    EXPECT_EQ(structure->members[1]->BitOffset(), 32u);
    EXPECT_EQ(structure->size, 8u);

    // Away from the start (a decimal's { scale; sign; } overlaid by signscale):
    // the gathered members are placed inside the structure, not the outer type.
    auto* d = registry.CreateUDT("Dec", 8, kUdtStruct, 0, true);
    Add(d, "reserved", t.shortType, 0, 16);
    Add(d, "scale", t.charType, 16, 8);
    Add(d, "sign", t.charType, 24, 8);
    Add(d, "signscale", t.shortType, 16, 16);
    Add(d, "hi", t.intType, 32, 32);
    EXPECT_EQ(MemberNames(d), "reserved - hi");
    EXPECT_EQ(d->members[1]->BitOffset(), 16u);
    vSymTypeUDT* pair = TypeOf(TypeOf(d->members[1])->members[0]);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(MemberNames(pair), "scale sign");
    EXPECT_EQ(pair->members[0]->BitOffset(), 0u);
    EXPECT_EQ(pair->members[1]->BitOffset(), 8u);
}

TEST_F(AddMemberTest, MembersJoinAUnionMemberStartingAtTheirOffset) {
    auto* u = registry.CreateUDT("Value", 8, kUdtUnion, 0, true);
    Add(u, "i", t.intType, 0, 32);
    auto* s = registry.CreateUDT("Holder", 12, kUdtStruct, 0, true);
    Add(s, "kind", t.intType, 0, 32);
    Add(s, "value", u, 32, 64);
    EXPECT_EQ(Add(s, "i", t.intType, 32, 32), nullptr);  // the union has it already
    Add(s, "d", t.doubleType, 32, 64);
    EXPECT_EQ(MemberNames(u), "i d");
    EXPECT_EQ(u->members[1]->BitOffset(), 0u);
    EXPECT_EQ(MemberNames(s), "kind value");
}

TEST_F(AddMemberTest, FlattenedDebugLayoutIsRebuilt) {
    // struct { int x; union { int a; struct { short lo; short hi; }; }; }
    auto* s = registry.CreateUDT("Word", 8, kUdtStruct, 0, true);
    Add(s, "x", t.intType, 0, 32);
    Add(s, "a", t.intType, 32, 32);
    Add(s, "lo", t.shortType, 32, 16);
    Add(s, "hi", t.shortType, 48, 16);
    EXPECT_EQ(ClassDefinition(*s, 0, ""),
              "struct Word\n{\n"
              "\tint\t\tx;\n"
              "\tunion \n\t{\n"
              "\t\tint\t\ta;\n"
              "\t\tstruct \n\t\t{\n"
              "\t\t\tshort\t\tlo;\n"
              "\t\t\tshort\t\thi;\n"
              "\t\t};\n"
              "\t};\n"
              "};\n\n");
}

TEST_F(AddMemberTest, StaticMembersGoToTheOtherChildren) {
    auto* s = registry.CreateUDT("S", 4, kUdtClass, 0, true);
    auto* member = s->AddMember("count", t.intType, 0, 32, kAccessPrivate, true, true, true);
    EXPECT_TRUE(s->members.Empty());
    ASSERT_EQ(s->otherChildren.Count(), 1);
    EXPECT_EQ(member->dataKind, static_cast<uint32_t>(kDataStaticMember));
    EXPECT_EQ(member->location[0], 0u);
    EXPECT_EQ(member->BitLength(), 32u);
    EXPECT_EQ(member->StoredAccess(), static_cast<uint32_t>(kAccessPrivate));
    EXPECT_EQ(member->GetSize(), 4u);  // not a Member: the type's size
}

TEST_F(AddMemberTest, RepairUnionMovesOverlaidRunsIntoStructures) {
    // union { int a; struct { int lo; int hi; }; double d; struct { char c0; char c1; char c2; }; }
    auto* u = registry.CreateUDT("Overlay", 8, kUdtUnion, 0, true);
    Add(u, "a", t.intType, 0, 32);
    Add(u, "lo", t.intType, 0, 32);
    Add(u, "hi", t.intType, 32, 32);
    Add(u, "d", t.doubleType, 0, 64);
    Add(u, "c0", t.charType, 0, 8);
    Add(u, "c1", t.charType, 8, 8);
    Add(u, "c2", t.charType, 16, 8);
    registry.RepairCollectedUnions();
    EXPECT_TRUE(registry.CollectedUnions().Empty());
    EXPECT_EQ(MemberNames(u), "a - d -");
    vSymTypeUDT* first = TypeOf(u->members[1]);
    vSymTypeUDT* second = TypeOf(u->members[3]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(MemberNames(first), "lo hi");
    EXPECT_EQ(first->size, 8u);
    EXPECT_EQ(u->members[1]->dataKind, static_cast<uint32_t>(kDataMember));
    EXPECT_EQ(u->members[1]->BitOffset(), 0u);
    EXPECT_EQ(first->members[1]->parent, first);
    EXPECT_EQ(MemberNames(second), "c0 c1 c2");
    EXPECT_EQ(second->size, 3u);

    RepairUnion(u);  // a repaired union stays as it is
    EXPECT_EQ(MemberNames(u), "a - d -");
}

}  // namespace
