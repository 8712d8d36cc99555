// The symbol-type objects: names, sizes, equality, declarator stripping,
// dumps, line tables and the look-ups of a UDT.
#include <gtest/gtest.h>

#include "SymbolTestSupport.h"

namespace {

using symtest::Capture;

// Each test gets its own registry, so names and counts do not leak between tests.
struct SymbolObjectsTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};
};

// Qualification is cut at the last "::" only when no template brackets appear. "A::B::C" becomes
// "C", while "A::B<int>::C" is kept whole.
TEST(ShortNameTest, QualificationIsDroppedUnlessTheNameIsATemplate) {
    const std::pair<const char*, const char*> cases[] = {
        {"A::B<int>::C", "A::B<int>::C"},
        {"A::B::C", "C"},
        {"Ns::Klass::Method", "Method"},
        {"std::vector<int>", "std::vector<int>"},
        {"plain", "plain"},
        {"", ""},
    };
    for (auto [name, expected] : cases) EXPECT_EQ(ShortNameOf(name), expected) << name;
}

TEST_F(SymbolObjectsTest, TagNamesOfEveryClass) {
    auto* compiland = registry.CreateCompiland(0);
    auto* f = registry.CreateFunction(compiland, "f", 0x1000, 16, nullptr, true, true);
    auto* udt = registry.CreateUDT("S", 4, kUdtStruct, 0, true);
    auto* signature = registry.CreateFunctionType(kCallCdecl, 1, true, true);
    // Location words {1, 0, n} place a point n bytes into its function. DumpLines shows {1, 0, 3}
    // on a function at 0x401000 dumping at 0x401003.
    const LocationWords at = {1, 0, 4};
    const std::pair<const vSymType*, const char*> cases[] = {
        {compiland, "SymTagCompiland"},
        {f, "SymTagFunction"},
        {f->AddBlock(nullptr, 0x1004, 4, true), "SymTagBlock"},
        {registry.CreateGlobalData(compiland, "g", 0, 0x2000, t.intType, true), "SymTagData"},
        {registry.CreateLabel(compiland, "l", 0x1008), "SymTagLabel"},
        {f->AddHierarchyPoint(kTagFuncDebugStart, at), "SymTagFuncDebugStart,"},
        {f->AddHierarchyPoint(kTagFuncDebugEnd, at), "SymTagFuncDebugEnd"},
        {registry.CreatePublic(0, "p", 0x3000, 4), "SymTagPublicSymbol"},
        {udt, "SymTagUDT"},
        {registry.CreateEnum("E", t.intType, 0, true, true), "SymTagEnum"},
        {signature, "SymTagFunctionType"},
        {registry.CreatePointer(t.intType, true), "SymTagPointerType"},
        {registry.CreateArray(2, t.intType, t.intType, 8, true, true), "SymTagArrayType"},
        {t.intType, "SymTagBaseType"},
        {registry.CreateTypedef(t.intType, "INT", true), "SymTagTypedef"},
        {udt->AddBaseClass(registry.CreateUDT("B", 1, kUdtStruct, 0, true), 3, 0), "SymTagBaseClass"},
        {udt->AddFriend(udt, true), "SymTagFriend"},
        {signature->AddArgument(t.intType, "arg0", true), "SymTagFunctionArgType"},
        {registry.CreateVTableShape(3, true), "SymTagVTableShape"},
        {udt->AddVTable(nullptr, true), "SymTagVTable"},
        {registry.CreateThunk(compiland, "th", 0, 0x1100, 5, true), "SymTagThunk"},
        {udt->AddMethod("m", signature, 0, 3, -4, true), "SymTagMethod"},
        {udt->AddNested("N", t.intType, 3, true), "SymTagNested"},
        {registry.CreateSpecial("`string'", 0), "SymTagSpecialType"},
    };
    for (auto [object, tagName] : cases) EXPECT_STREQ(object->GetTagName(), tagName);
    // A hierarchy point built directly with a tag value other than the two debug-point tags has an
    // empty tag name.
    vSymTypeHierarchyPoint stray(&registry, 3, "x", nullptr, at);
    EXPECT_STREQ(stray.GetTagName(), "");
    delete compiland;
}

TEST_F(SymbolObjectsTest, NamesAndSizesOfDeclarators) {
    auto* pointer = registry.CreatePointer(t.charType, true);
    // Pointer mode 1, at bit 5, makes a reference, which is named with "&" instead of "*".
    auto* reference = registry.CreatePointer(t.intType, true, 1u << 5);
    auto* array = registry.CreateArray(10, t.shortType, t.intType, 20, true, true);
    auto* signature = registry.CreateFunctionType(kCallStdcall, 0, true, true);
    signature->SetType(t.doubleType);
    auto* klass = registry.CreateUDT("Ns::Klass", 12, kUdtClass, 0, true);
    auto* pointerToClass = registry.CreatePointer(klass, true);

    EXPECT_EQ(pointer->GetName(), "char*");
    EXPECT_EQ(reference->GetName(), "int&");
    // The array's name shows the element type and "[]" without the count of 10.
    EXPECT_EQ(array->GetName(), "short[]");
    // A function type is named after its return type only.
    EXPECT_EQ(signature->GetName(), "double");
    EXPECT_EQ(pointerToClass->GetName(), "Ns::Klass*");
    EXPECT_EQ(pointerToClass->GetShortName(), "Klass*");
    // "Klass*" is 6 characters: the pointee's qualification is dropped before the suffix is added.
    EXPECT_EQ(pointerToClass->GetShortNameLength(), 6);
    // The length is that of "short", which is 5; the "[]" suffix is not counted.
    EXPECT_EQ(array->GetShortNameLength(), 5);  // the element's full name

    EXPECT_EQ(pointer->GetSize(), 4u);
    EXPECT_EQ(array->GetSize(), 20u);
    // A function type's size is its return type's size: 8 for double.
    EXPECT_EQ(signature->GetSize(), 8u);
    EXPECT_EQ(klass->GetSize(), 12u);
    // An enum reports 4 even though its underlying type is char (1 byte).
    EXPECT_EQ(registry.CreateEnum("E", t.charType, 0, true, true)->GetSize(), 4u);
    // A vtable shape's size is the count it was created with.
    EXPECT_EQ(registry.CreateVTableShape(7, true)->GetSize(), 7u);

    auto* argument = signature->AddArgument(nullptr, "arg0", false);
    // Without a type the argument size is 0xFFFFFFFF. The false flag leaves out kSymFixed.
    EXPECT_EQ(argument->GetSize(), 0xFFFFFFFFu);
    EXPECT_FALSE(argument->HasFlag(kSymFixed));
    argument->SetType(t.shortType);
    // After SetType the size follows the new type: 2 for short.
    EXPECT_EQ(argument->GetSize(), 2u);
    argument->SetName("count");  // arguments take any name
    EXPECT_EQ(argument->GetName(), "count");
}

TEST_F(SymbolObjectsTest, TypedefAnswersForWhatItNames) {
    auto* pointer = registry.CreatePointer(t.voidType, true);
    auto* handle = registry.CreateTypedef(pointer, "HANDLE", true);
    auto* outer = registry.CreateTypedef(handle, "HWND", true);
    // Pointer queries pass through both typedef levels, HWND to HANDLE to void*.
    EXPECT_TRUE(outer->IsPointer());
    EXPECT_TRUE(outer->IsVoidPointer());
    EXPECT_TRUE(outer->IsPointerTo(kTagBaseType));
    EXPECT_EQ(outer->GetSize(), 4u);

    auto* integer = registry.CreateTypedef(t.intType, "INT", true);
    // IsBasic forwards through the typedef, but IsBasicKind and IsSpecial answer for the typedef
    // itself.
    EXPECT_TRUE(integer->IsBasic());
    EXPECT_FALSE(integer->IsBasicKind(kBasicInt));  // not forwarded
    auto* special = registry.CreateSpecial("`vftable'", 2);
    EXPECT_FALSE(registry.CreateTypedef(special, "VT", true)->IsSpecial());  // not forwarded

    auto* unionType = registry.CreateUDT("U", 4, kUdtUnion, 0, true);
    auto* unionAlias = registry.CreateTypedef(unionType, "UA", true);
    EXPECT_TRUE(unionAlias->IsUDT());
    EXPECT_TRUE(unionAlias->IsUnion());
    // AsUDT unwraps the typedef and returns the union it names.
    EXPECT_EQ(AsUDT(unionAlias), unionType);

    // Equality asks the other object about the underlying type.
    EXPECT_TRUE(integer->IsEqual(t.intType));
    // int has no knowledge of typedefs, so the comparison does not hold in reverse order.
    EXPECT_FALSE(t.intType->IsEqual(integer));
}

TEST_F(SymbolObjectsTest, EqualityRules) {
    // "long int" of size 8 has the int kind. Equality compares kinds, so it still equals the
    // 4-byte int.
    auto* otherInt = registry.CreateBasic(kBasicInt, "long int", 8);
    auto* intPointer = registry.CreatePointer(t.intType, true);
    auto* intPointer2 = registry.CreatePointer(otherInt, false);
    auto* intReference = registry.CreatePointer(t.intType, true, 1u << 5);
    auto* intArray = registry.CreateArray(3, t.intType, t.intType, 12, true, true);
    auto* intArray2 = registry.CreateArray(3, t.intType, t.intType, 12, true, true);
    auto* intArray4 = registry.CreateArray(4, t.intType, t.intType, 16, true, true);
    auto* udtA = registry.CreateUDT("A", 4, kUdtStruct, 0, true);
    auto* udtA2 = registry.CreateUDT("A::__unnamed", 4, kUdtStruct, 0, true);
    auto* enumE = registry.CreateEnum("E", t.intType, 0, true, true);
    auto* enumE2 = registry.CreateEnum("E", t.intType, 0, true, true);
    auto* f1 = registry.CreateFunctionType(kCallCdecl, 2, true, true);
    auto* f2 = registry.CreateFunctionType(kCallStdcall, 2, true, true);
    auto* f3 = registry.CreateFunctionType(kCallCdecl, 1, true, true);
    f1->SetType(t.intType);
    f2->SetType(otherInt);
    f1->AddArgument(t.intType, "a", true);
    f2->AddArgument(t.doubleType, "b", true);
    f3->SetType(t.intType);
    auto* special0 = registry.CreateSpecial("`string'", 0);
    auto* special1 = registry.CreateSpecial("`string'", 1);
    // Mode 2 at bit 5, together with memberClass, makes a pointer to a member of that class.
    auto memberPointer = [&](vSymType* pointee, vSymType* klass) {
        auto* pointer = registry.CreatePointer(pointee, true, 2u << 5);
        pointer->memberClass = klass;
        return pointer;
    };
    auto* memberOfA = memberPointer(t.intType, udtA);
    auto* memberOfA2 = memberPointer(otherInt, udtA);
    auto* memberOfE = memberPointer(t.intType, enumE);

    struct Case {
        const vSymType* a;
        const vSymType* b;
        bool equal;
    };
    const Case cases[] = {
        {t.intType, otherInt, true},  // basic kinds decide, not sizes
        {t.intType, t.uintType, false},
        {intPointer, intPointer2, true},
        {intPointer, intReference, false},
        {intReference, intReference, true},
        {intPointer, intArray, true},  // a pointer equals an array of its pointee
        {intArray, intPointer, true},
        {intReference, intArray, false},  // a reference never equals an array
        {intArray, intReference, false},
        {memberOfA, memberOfA2, true},  // a pointer to a member: its class decides too
        {memberOfA, memberOfE, false},
        {memberOfA, intPointer, false},
        {intPointer, memberOfA, false},
        {memberOfA, intArray, false},
        {intArray, memberOfA, false},
        {intArray, intArray2, true},
        {intArray, intArray4, false},
        {udtA, udtA2, false},
        {enumE, enumE2, true},  // same full name
        {udtA, enumE, false},
        {f1, f2, true},  // arguments are compared only by tag
        {f1, f3, false},
        {special0, special1, false},
        {registry.CreateVTableShape(1, true), registry.CreateVTableShape(9, true), true},  // default: tags
    };
    // Each failure prints both type names to identify the pair.
    for (const Case& c : cases) EXPECT_EQ(c.a->IsEqual(c.b), c.equal) << c.a->GetName() << " vs " << c.b->GetName();
}

TEST_F(SymbolObjectsTest, StripDeclaratorsListsLevelsDownToTheBase) {
    auto* udt = registry.CreateUDT("S", 8, kUdtStruct, 0, true);
    auto* pointer = registry.CreatePointer(udt, true);
    auto* array = registry.CreateArray(4, pointer, t.intType, 16, true, true);
    auto* alias = registry.CreateTypedef(array, "SArray", true);
    // The chain runs reference, typedef, array, pointer, then struct S. StripDeclarators records
    // one level per declarator.
    auto* reference = registry.CreatePointer(alias, true, 1u << 5);

    TypeDeclaratorList levels;
    // The typedef adds no level. The codes 3, 4 and 2 are recorded for the reference, the array
    // and the pointer, and the struct is returned as the base.
    EXPECT_EQ(reference->StripDeclarators(levels), udt);
    ASSERT_EQ(levels.Count(), 3);
    EXPECT_EQ(levels[0], (TypeDeclarator{reference, 3}));
    EXPECT_EQ(levels[1], (TypeDeclarator{array, 4}));
    EXPECT_EQ(levels[2], (TypeDeclarator{pointer, 2}));

    TypeDeclaratorList none;
    // When no base type is reached, StripDeclarators returns null: a vtable shape has no
    // declarator, and a pointer to null has no pointee.
    EXPECT_EQ(registry.CreateVTableShape(1, true)->StripDeclarators(none), nullptr);
    EXPECT_EQ(registry.CreatePointer(nullptr, true)->StripDeclarators(none), nullptr);
}

TEST_F(SymbolObjectsTest, DumpLines) {
    auto* compiland = registry.CreateCompiland(0);
    auto* function = registry.CreateFunction(compiland, "?run@@YAXXZ", 0x401000, 0x20, nullptr, true, true);
    auto* thunk = registry.CreateThunk(compiland, "j_exit", 0, 0x401100, 6, true);
    const LocationWords start = {1, 0, 3};
    auto* debugStart = function->AddHierarchyPoint(kTagFuncDebugStart, start);
    auto* global = registry.CreateGlobalData(compiland, "g_count", 0, 0x403000, t.intType, true);
    // The frame offset -8 is stored as an unsigned word, so the dump prints FFFFFFF8.
    const LocationWords frame = {3, 0, static_cast<uint32_t>(-8)};
    auto* local = function->AddLocal(kDataLocal, frame, nullptr, t.doubleType, "x", true);
    auto* udt = registry.CreateUDT("S", 8, kUdtStruct, 0, true);
    // Member offset and length are in bits and are printed as given: offset 16 in hex (00000010),
    // size 16 in decimal.
    auto* member = udt->AddMember("field", t.shortType, 16, 16, 3, false, true, true);
    auto* untyped = udt->AddMember("raw", nullptr, 32, 8, 3, false, true, true);
    const uint32_t value[4] = {kVariantInt32, 0, 0xFFFFFFFE, 0};
    auto* constant = registry.CreateConstant(nullptr, "MINUS_TWO", t.intType, value, true, true);

    // Addressed symbols start with eight hex digits. Function sizes print in decimal, so 0x20
    // appears as 32.
    const std::pair<const vSymType*, const char*> cases[] = {
        {function, "00401000 SymTagFunction: Name: ?run@@YAXXZ, Size: 32\n"},
        {thunk, "00401100 SymTagThunk: Name: j_exit, Size: 6\n"},
        {debugStart, "00401003 SymTagFuncDebugStart,: Name: \n"},
        {global, "00403000 SymTagData: Name: g_count, Kind: Global, Type: SymTagBaseType, Size: 4\n"},
        {local, "SymTagData: Name: x, Kind: Local, Type: SymTagBaseType, Offset: FFFFFFF8, Size: 8\n"},
        {member, "SymTagData: Name: field, Kind: Member, Type: SymTagBaseType, Offset: 00000010, Size: 16\n"},
        {untyped, "SymTagData: Name: raw, Kind: Member, Type: NULL, Offset: 00000020, Size: 8\n"},
        {constant, "SymTagData: Name: MINUS_TWO, Kind: Constant, Type: SymTagBaseType, Value: FFFFFFFE\n"},
        {udt, "SymTagUDT: ----------\n"},
    };
    for (auto [object, line] : cases) EXPECT_EQ(Capture([&](std::FILE* f) { object->Dump(f); }), line);

    // Lines are cut to the buffers of the dump: 255 characters, 2047 for data.
    auto* longFunction = registry.CreateFunction(compiland, std::string(400, 'f'), 0x402000, 1, nullptr, true, true);
    // A 400-character name is cut so that the whole line is 255 characters.
    EXPECT_EQ(Capture([&](std::FILE* f) { longFunction->Dump(f); }).size(), 255u);
    auto* longData = registry.CreateGlobalData(compiland, std::string(3000, 'd'), 0, 0x404000, nullptr, true);
    // Data lines have the larger limit, so the 3000-character name is cut to a 2047-character
    // line.
    EXPECT_EQ(Capture([&](std::FILE* f) { longData->Dump(f); }).size(), 2047u);
    delete compiland;
}

TEST_F(SymbolObjectsTest, FunctionChildrenAndLineTable) {
    auto* compiland = registry.CreateCompiland(0);
    auto* function = registry.CreateFunction(compiland, "f", 0x1000, 0x40, nullptr, true, true);
    auto* outer = function->AddBlock(nullptr, 0x1010, 0x20, true);
    // A block given a parent block nests inside it rather than the function. q, added to inner,
    // leaves the function with three direct children.
    auto* inner = function->AddBlock(outer, 0x1018, 0x8, true);
    const LocationWords param = {3, 0, 8};
    auto* p = function->AddLocal(kDataParam, param, nullptr, t.intType, "p", true);
    auto* q = function->AddLocal(kDataLocal, param, inner, t.intType, "q", true);
    const LocationWords labelAt = {1, 0, 0x30};
    auto* label = function->AddHierarchyPoint(kTagLabel, labelAt, "done");

    EXPECT_EQ(function->GetChildCount(), 3);
    EXPECT_EQ(function->GetChild(0), outer);
    EXPECT_EQ(function->GetChild(1), p);
    EXPECT_EQ(function->GetChild(3), nullptr);
    EXPECT_EQ(outer->GetChild(0), inner);
    EXPECT_EQ(inner->GetChild(0), q);
    EXPECT_EQ(inner->parent, outer);
    EXPECT_EQ(q->parent, inner);
    // The label's {1, 0, 0x30} is relative to the function at 0x1000, which gives 0x1030.
    EXPECT_EQ(label->GetAddress(), 0x1030u);
    // A parameter placed at a frame offset {3, 0, 8} has no address and reports 0.
    EXPECT_EQ(p->GetAddress(), 0u);
    EXPECT_EQ(p->GetAccess(), 3u);

    // A change of file appends a file record in place of the line.
    function->AddLine(2, 10, 0);
    function->AddLine(2, 11, 4);
    function->AddLine(2, 12, 9);
    function->AddLine(5, 40, 12);
    function->AddLine(5, 41, 16);
    // MarkLineBounds sets kLineFirst on the first record and kLineLast on the final one, which
    // gives {kLineLast, 41, 0x1010}.
    function->MarkLineBounds();
    const LineRecord expected[] = {
        {kLineFile | kLineFirst, 0, 2}, {0, 11, 0x1004}, {0, 12, 0x1009}, {kLineFile, 0, 5}, {kLineLast, 41, 0x1010},
    };
    ASSERT_EQ(function->lines.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(function->lines[i], expected[i]) << i;

    // Detach takes the function out of its compiland's children.
    function->Detach();
    EXPECT_EQ(compiland->GetChildCount(), 0);
    delete compiland;
}

TEST_F(SymbolObjectsTest, MemberLookupByOffset) {
    auto* s = registry.CreateUDT("S", 16, kUdtStruct, 0, true);
    auto* a = s->AddMember("a", t.intType, 0, 32, 3, false, true, true);
    auto* b = s->AddMember("b", t.charType, 32, 8, 3, false, true, true);
    // a covers bits 0 to 31, b covers 32 to 39, and c covers only bit 64. Bit 40 and bit 65 fall
    // in gaps.
    auto* c = s->AddMember("c", t.intType, 64, 0, 3, false, true, true);  // length 0 covers one bit

    struct Case {
        uint32_t bit;
        vSymTypeData* exact;
        vSymTypeData* covering;
        int index;
    };
    const Case cases[] = {
        {0, a, nullptr, 0}, {8, nullptr, a, 0}, {31, nullptr, a, 0}, {32, b, nullptr, 1},
        {40, nullptr, nullptr, -1}, {64, c, nullptr, 2}, {65, nullptr, nullptr, -1}, {500, nullptr, nullptr, -1},
    };
    for (const Case& k : cases) {
        // The out-parameters start as junk so the test can check that every call writes both of
        // them.
        vSymTypeData* covering = reinterpret_cast<vSymTypeData*>(1);
        int index = 99;
        // An exact start returns the member with covering null. A bit inside a member returns null
        // with covering set, and the index is that member's position. A gap gives null, null and
        // -1.
        EXPECT_EQ(s->FindMemberByOffset(k.bit, &covering, &index), k.exact) << k.bit;
        EXPECT_EQ(covering, k.covering) << k.bit;
        EXPECT_EQ(index, k.index) << k.bit;
    }
}

TEST_F(SymbolObjectsTest, BasesDerivedListsAndBaseQueries) {
    auto* root = registry.CreateUDT("Root", 4, kUdtClass, 0, true);
    auto* left = registry.CreateUDT("Ns::Left", 8, kUdtClass, 0, true);
    auto* right = registry.CreateUDT("Right", 4, kUdtClass, 0, true);
    auto* leaf = registry.CreateUDT("Leaf", 16, kUdtClass, 0, true);
    left->AddBaseClass(root, 3, 0);
    leaf->AddBaseClass(left, 3, 0);
    auto* rightBase = leaf->AddBaseClass(right, 1, 8);
    leaf->AddMember("own", t.intType, 96, 32, 1, false, true, true);

    // Every class that derives, directly or not, once.
    ASSERT_EQ(root->derived.Count(), 2);
    EXPECT_EQ(root->derived[0], left);
    EXPECT_EQ(root->derived[1], leaf);
    // Adding leaf to left again leaves the count unchanged, so derived lists never hold an entry
    // twice.
    left->AddDerived(leaf);
    EXPECT_EQ(root->derived.Count(), 2);
    EXPECT_EQ(right->derived.Count(), 1);

    EXPECT_EQ(leaf->CountBases(), 2);
    EXPECT_EQ(leaf->GetBase(0), left);
    EXPECT_EQ(leaf->GetBase(1), right);
    EXPECT_EQ(leaf->GetBase(2), nullptr);
    EXPECT_EQ(rightBase->GetAccess(), 1u);
    // The base entry at byte 8 has bit offset 8 * 8 = 64. Its length of 32 bits comes from Right's
    // 4-byte size.
    EXPECT_EQ(rightBase->entry->BitOffset(), 64u);
    EXPECT_EQ(rightBase->entry->BitLength(), 32u);
    EXPECT_EQ(rightBase->entry->dataKind, static_cast<uint32_t>(kDataBaseMember));
    EXPECT_EQ(leaf->FindBaseAtOffset(8), rightBase);
    // FindBaseAtOffset matches only a base that starts exactly at the offset. Offset 4 lies inside
    // left, and offset 16 is past the end.
    EXPECT_EQ(leaf->FindBaseAtOffset(4), nullptr);
    EXPECT_EQ(leaf->FindBaseAtOffset(16), nullptr);

    EXPECT_TRUE(leaf->IsDerivedFrom("Root"));
    EXPECT_TRUE(leaf->IsDerivedFrom("Right"));
    EXPECT_FALSE(left->IsDerivedFrom("Right"));
    EXPECT_EQ(leaf->GetBaseClassOffset("Right"), 8u);
    // Root's offset is found through left, which sits at 0. A class asked about its own name
    // answers 0.
    EXPECT_EQ(leaf->GetBaseClassOffset("Root"), 0u);
    EXPECT_EQ(leaf->GetBaseClassOffset("Leaf"), 0u);
    EXPECT_EQ(leaf->GetPrimaryBase(), left);
    EXPECT_EQ(leaf->FindDerivedLargerThan(4), nullptr);
    // left is exactly 8 bytes and so is not larger than 8, which leaves leaf at 16. Leaf has no
    // derived classes, so the first call gives null.
    EXPECT_EQ(root->FindDerivedLargerThan(8), leaf);

    // A cycle from damaged debug information ends.
    root->AddBaseClass(leaf, 3, 0);
    EXPECT_TRUE(leaf->IsDerivedFrom("Nothing") == false);
}

TEST_F(SymbolObjectsTest, InnermostUDTAtAnOffset) {
    auto* point = registry.CreateUDT("Point", 8, kUdtStruct, 0, true);
    point->AddMember("x", t.intType, 0, 32, 3, false, true, true);
    point->AddMember("y", t.intType, 32, 32, 3, false, true, true);
    auto* points = registry.CreateArray(3, point, t.intType, 24, true, true);
    auto* shape = registry.CreateUDT("Shape", 40, kUdtClass, 0, true);
    // A vtable shape gives Shape a vfptr at byte 0, so that offset resolves to Shape itself.
    shape->vtableShape = registry.CreateVTableShape(2, true);
    shape->AddMember("origin", point, 32, 64, 3, false, true, true);
    shape->AddMember("corners", points, 96, 192, 3, false, true, true);
    shape->AddMember("tail", t.intType, 288, 32, 3, false, true, true);

    struct Case {
        uint32_t offset;
        vSymTypeUDT* result;
        uint32_t inside;
    };
    // Bit offsets convert to bytes: origin starts at 4 and corners at 12. Offset 24 lies 12 bytes
    // into corners, in element 1 (which starts 8 bytes in), so 4 bytes remain inside a Point. tail
    // leaves the offset at 36, and 40 reaches Shape's size.
    const Case cases[] = {
        {0, shape, 0},     // the vfptr
        {4, point, 0},     // origin
        {8, point, 4},     // origin.y
        {12, point, 0},    // corners[0]
        {24, point, 4},    // corners[1].y
        {36, shape, 36},   // tail
        {40, nullptr, 40}, // beyond the size
    };
    for (const Case& c : cases) {
        uint32_t offset = c.offset;
        EXPECT_EQ(shape->FindInnermostUDT(offset), c.result) << c.offset;
        EXPECT_EQ(offset, c.inside) << c.offset;
    }
}

TEST_F(SymbolObjectsTest, MethodsVtablesAndQueries) {
    auto* base = registry.CreateUDT("Base", 4, kUdtClass, 0, true);
    auto* klass = registry.CreateUDT("Ns::Klass", 8, kUdtClass, 0, true);
    klass->AddBaseClass(base, 3, 0);
    auto* plain = registry.CreateFunctionType(kCallThiscall, 0, true, true);
    auto* copy = registry.CreateFunctionType(kCallThiscall, 1, true, true);
    copy->AddArgument(registry.CreatePointer(klass, true, 1u << 5), "arg0", true);

    auto* run = base->AddMethod("Run", plain, kMethodIntroVirtual, 3, 0, true);
    auto* stop = klass->AddMethod("Stop", plain, kMethodPureIntroVirtual, 3, 4, true);
    klass->AddMethod("Make", plain, kMethodStatic, 3, -4, true);
    klass->AddMethod("~Klass", plain, kMethodVirtual, 3, 8, true);
    klass->AddMethod("Klass", copy, kMethodVanilla, 3, -4, true);     // copy constructor
    klass->AddMethod("operator=", copy, kMethodVanilla, 3, -4, true); // copy assignment
    klass->AddMethod("Klass", plain, kMethodVanilla, 3, -4, true);    // an ordinary constructor
    klass->AddMethod("__vecDelDtor", plain, kMethodVirtual, 3, 8, true);
    // Nesting a class inside itself is refused, and null is returned.
    EXPECT_EQ(klass->AddNested("Klass", klass, 3, true), nullptr);  // itself: not added

    EXPECT_TRUE(klass->HasDestructor());
    EXPECT_FALSE(base->HasDestructor());
    EXPECT_TRUE(klass->IsVirtualMethod("Stop"));
    EXPECT_FALSE(klass->IsVirtualMethod("Make"));
    EXPECT_TRUE(klass->IsStaticMethod("Make"));
    // Only Make, ~Klass and the plain constructor count. Stop, the copy constructor, the copy
    // assignment and __vecDelDtor are left out.
    EXPECT_EQ(klass->CountOrdinaryMethods(), 3);  // Make, ~Klass, Klass()
    EXPECT_EQ(klass->FindVirtualMethod(0, 4), stop);
    // No Klass method has vtable offset 0, so the search continues into the base at offset 0 and
    // finds Run.
    EXPECT_EQ(klass->FindVirtualMethod(0, 0), run);  // found in the base at offset 0
    EXPECT_EQ(klass->FindVirtualMethod(0, 12), nullptr);

    klass->AddVfptr(0, 0x402000);
    // A vfptr at 4 naming the table already recorded at 0 is ignored. The later 0x402100 at 4 is
    // kept, so there are two entries.
    klass->AddVfptr(4, 0x402000);  // the same table: ignored
    klass->AddVfptr(4, 0x402100);
    EXPECT_EQ(klass->vfptrs.Count(), 2);
    EXPECT_EQ(klass->GetVTableAt(4), 0x402100u);
    // An offset or index without a vfptr gives 0xFFFFFFFF.
    EXPECT_EQ(klass->GetVTableAt(8), 0xFFFFFFFFu);
    EXPECT_EQ(klass->GetVTableByIndex(0), 0x402000u);
    EXPECT_EQ(klass->GetVTableByIndex(2), 0xFFFFFFFFu);
}

TEST_F(SymbolObjectsTest, EnumeratorsAndDecorations) {
    auto* colour = registry.CreateEnum("Colour", t.intType, 0, true, true);
    colour->AddEnumerator("Red", 1, true, true);
    colour->AddEnumerator("Blue", -4, true, true);
    std::string name;
    // Negative values are matched as given, and an unused value such as 2 returns false.
    EXPECT_TRUE(colour->GetEnumeratorName(-4, name));
    EXPECT_EQ(name, "Blue");
    EXPECT_FALSE(colour->GetEnumeratorName(2, name));
    // Each enumerator takes the enum's underlying type and has the enum as its parent.
    EXPECT_EQ(colour->enumerators[0]->type, t.intType);
    EXPECT_EQ(colour->enumerators[0]->parent, colour);

    const std::pair<uint32_t, const char*> codes[] = {{0, ""},  {1, "X"}, {2, "D"},   {3, "_W"}, {6, "H"}, {7, "I"},
                                                      {8, "M"}, {9, ""},  {10, "_N"}, {14, "K"}, {15, "N"}, {16, ""}};
    // Kinds missing from the mapping, such as 0, 9 and 16, give an empty decoration.
    for (auto [kind, code] : codes) EXPECT_EQ(vSymTypeBasic(&registry, "b", kind, 4).GetDecoration(), code);
    // A class gets prefix V and a struct gets U. Name parts come innermost first, each followed by
    // "@", and a final "@" closes the list: "Ns::Klass" becomes "VKlass@Ns@@".
    EXPECT_EQ(registry.CreateUDT("Ns::Klass", 4, kUdtClass, 0, true)->GetDecoration(), "VKlass@Ns@@");
    EXPECT_EQ(registry.CreateUDT("tagPOINT", 8, kUdtStruct, 0, true)->GetDecoration(), "UtagPOINT@@");
}

TEST_F(SymbolObjectsTest, CyclesFromDamagedDebugInformationEnd) {
    // A procedure record returning itself, a structure holding itself, an
    // array of itself.
    auto* loop = registry.CreateFunctionType(kCallCdecl, 0, true, true);
    // The self-returning signature has an empty name and size 0, and it does not equal another
    // self-returning signature.
    loop->SetType(loop);
    auto* other = registry.CreateFunctionType(kCallCdecl, 0, true, true);
    other->SetType(other);
    EXPECT_EQ(loop->GetName(), "");
    EXPECT_EQ(loop->GetSize(), 0u);
    EXPECT_FALSE(loop->IsEqual(other));
    auto* pointer = registry.CreatePointer(loop, true);
    // The declaration is built from the pointer and the calling convention, and it stops where the
    // return type loops.
    EXPECT_EQ(pointer->GetDeclaration("f", 0), " (__cdecl *f)()");

    auto* self = registry.CreateUDT("Self", 8, kUdtStruct, 0, true);
    self->AddMember("inner", self, 0, 64, 3, false, true, true);
    uint32_t offset = 4;
    // The search into the self-containing member stops at Self and does not recurse without end.
    EXPECT_EQ(self->FindInnermostUDT(offset), self);
    // The cycle does not block later changes: a second member at offset 0 is still added.
    EXPECT_NE(self->AddMember("other", t.intType, 0, 32, 3, false, true, true), nullptr);

    auto* array = registry.CreateArray(2, nullptr, t.intType, 8, true, true);
    array->SetType(array);
    // Naming stops at a depth limit, so the array of itself gets a bounded name, size 0, and a
    // null base from StripDeclarators.
    EXPECT_LT(array->GetName().size(), 1000u);  // cut at the depth limit
    EXPECT_EQ(array->GetSize(), 0u);
    TypeDeclaratorList levels;
    EXPECT_EQ(array->StripDeclarators(levels), nullptr);
}

}  // namespace
