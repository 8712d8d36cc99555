// The registry: creation of every kind, the name tables, module names,
// pending arrays and the lists drained when a load completes.
#include <gtest/gtest.h>

#include "SymbolTestSupport.h"
#include "symbols/Declarations.h"

namespace {

// Each test gets a fresh registry and one compiland made with module index 0. The destructor
// deletes that compiland itself, after the test body has run.
struct RegistryTest : ::testing::Test {
    vMsSymType registry;
    symtest::Types t{registry};
    // Index 0 ties this compiland to the first module name registered. In ModuleNames it reports
    // "main.obj" even though that name is added after the compiland exists.
    vSymTypeCompiland* compiland = registry.CreateCompiland(0);
    ~RegistryTest() override { delete compiland; }
};

// The expected values pin the exact hash output. Bucket placement depends on it, so changing the
// mixing changes which entries share chains.
TEST(NameTableTest, OneAtATimeHashOverSignedCharacters) {
    EXPECT_EQ(SymNameTable::Hash(""), 0u);
    EXPECT_EQ(SymNameTable::Hash("a"), 0xCA2E9442u);
    EXPECT_EQ(SymNameTable::Hash("The quick brown fox jumps over the lazy dog"), 0x519E91F5u);
    EXPECT_EQ(SymNameTable::Hash("\xE9t\xE9"), 0x8C711B75u);  // bytes above 0x7F count as negative
}

// Both functions share one chain, so look-up order inside a chain decides which of two same-named
// entries is found.
TEST_F(RegistryTest, LookUpByNameFollowsTheBucketChains) {
    // "f3" and "f117" share bucket 747: the first entered is found first.
    ASSERT_EQ(SymNameTable::Hash("f3") % 4096, SymNameTable::Hash("f117") % 4096);
    // Addresses 0x1000, 0x1010 and 0x1020 keep the three functions apart in the address index
    // while two of them share a name.
    auto* f3 = registry.CreateFunction(compiland, "f3", 0x1000, 4, nullptr, true, true);
    auto* f117 = registry.CreateFunction(compiland, "f117", 0x1010, 4, nullptr, true, true);
    // A second "f3" is a new object, not a merge: function creation does not deduplicate by name.
    auto* again = registry.CreateFunction(compiland, "f3", 0x1020, 4, nullptr, true, true);
    EXPECT_EQ(registry.FindSymbol("f3"), f3);
    EXPECT_EQ(registry.FindSymbol("f117"), f117);
    // "f4" hashes to a chain without a matching name, so the walk ends with null rather than
    // returning a neighbour.
    EXPECT_EQ(registry.FindSymbol("f4"), nullptr);
    EXPECT_EQ(registry.FindSymbol(""), nullptr);
    EXPECT_NE(again, f3);

    // Types and symbols live in separate tables; the tag filters type look-ups.
    auto* udt = registry.CreateUDT("f3", 4, kUdtStruct, 0, true);
    // The typedef reuses the name of the function "f117" without colliding, because it goes into
    // the type table.
    auto* alias = registry.CreateTypedef(t.intType, "f117", true);
    EXPECT_EQ(registry.FindType(0, "f3"), udt);
    // The typedef "f117" exists, but the UDT tag excludes it; tag 0 on the surrounding lines
    // accepts any tag.
    EXPECT_EQ(registry.FindType(kTagUDT, "f117"), nullptr);
    EXPECT_EQ(registry.FindType(kTagTypedef, "f117"), alias);
    EXPECT_EQ(registry.FindType(0, "int"), t.intType);
    EXPECT_EQ(registry.FindType(0, ""), nullptr);
    EXPECT_EQ(registry.FindType(0, "Int"), nullptr);  // case-sensitive
}

TEST_F(RegistryTest, CreationFlagsAndPlacement) {
    // Bits 9, 10 and 11 of the attribute word together become the three modifier flags; the
    // pointer made with false gets no kSymFixed.
    auto* pointer = registry.CreatePointer(t.intType, false, (1u << 10) | (1u << 9) | (1u << 11));
    EXPECT_EQ(pointer->modifiers, kModConst | kModVolatile | kModUnaligned);
    EXPECT_EQ(pointer->flags, kSymSizeKnown);
    EXPECT_FALSE(pointer->IsReference());
    // The pointer mode sits at bit 5 and up. Mode 1 (1u << 5) is the reference elsewhere in these
    // tests, while mode 2 is still treated as a plain pointer.
    EXPECT_TRUE(registry.CreatePointer(t.intType, true, 2u << 5)->IsPointer());  // mode 2 is not a reference

    EXPECT_EQ(registry.CreateVTableShape(3, false)->flags, kSymFixed);
    EXPECT_EQ(registry.CreateArray(1, t.intType, t.intType, 4, false, true)->flags, kSymSizeKnown);
    // The same name with different kind numbers makes separate special types, and FindSpecial
    // matches on both name and kind.
    auto* wide = registry.CreateSpecial("`string'", 1);
    EXPECT_EQ(wide->flags, kSymSizeKnown | kSymFixed);
    auto* narrow = registry.CreateSpecial("`string'", 0);
    EXPECT_EQ(registry.FindSpecial("`string'", 0), narrow);  // one of each kind
    EXPECT_EQ(registry.FindSpecial("`string'", 1), wide);
    EXPECT_EQ(registry.FindSpecial("`string'", 2), nullptr);
    EXPECT_EQ(registry.CreateTypedef(t.intType, "T", false)->flags, kSymSizeKnown);
    // A compiland is created with both flags set, without any flag argument.
    EXPECT_EQ(compiland->flags, kSymSizeKnown | kSymFixed);

    // Named basic types are shared when name, kind and size agree.
    EXPECT_EQ(registry.CreateBasic(kBasicInt, "int", 4), t.intType);
    EXPECT_NE(registry.CreateBasic(kBasicInt, "int", 8), t.intType);
    EXPECT_NE(registry.CreateBasic(kBasicUInt, "int", 4), t.intType);

    // The signature declared with two arguments and false as its last flag reports needsArgNames
    // 1. The zero-argument one with true reports 0.
    auto* signature = registry.CreateFunctionType(kCallStdcall, 2, true, false);
    EXPECT_EQ(signature->needsArgNames, 1u);
    EXPECT_EQ(registry.CreateFunctionType(kCallCdecl, 0, true, true)->needsArgNames, 0u);
    EXPECT_TRUE(signature->AddArgument(t.intType, "arg0", true)->HasFlag(kSymFixed));
    // AddArgument links each argument back to the signature that holds it.
    EXPECT_EQ(signature->arguments[0]->function, signature);

    // The dataKind argument selects the kind: 1 gives file-static and 0 gives global. With no
    // compiland, -1 still yields global.
    auto* fileStatic = registry.CreateGlobalData(compiland, "s_table", 1, 0x5000, nullptr, true);
    auto* global = registry.CreateGlobalData(compiland, "g_table", 0, 0x5010, nullptr, false);
    auto* unparented = registry.CreateGlobalData(nullptr, "g_far", -1, 0x6000, nullptr, true);
    EXPECT_EQ(fileStatic->dataKind, static_cast<uint32_t>(kDataFileStatic));
    EXPECT_EQ(global->dataKind, static_cast<uint32_t>(kDataGlobal));
    EXPECT_EQ(unparented->dataKind, static_cast<uint32_t>(kDataGlobal));
    // The last argument false leaves out kSymFixed, so only the size flag remains.
    EXPECT_EQ(global->flags, kSymSizeKnown);
    EXPECT_EQ(global->GetAddress(), 0x5010u);
    EXPECT_EQ(registry.FindSymbol("g_table"), global);
    // Data created without a compiland is not entered in the name table. It is kept in the global
    // list until it is moved into a compiland.
    EXPECT_EQ(registry.FindSymbol("g_far"), nullptr);  // waits in the global list
    ASSERT_EQ(registry.Globals().Count(), 1);

    // A label takes its address directly; its first location word is set to 1.
    auto* label = registry.CreateLabel(compiland, "$L100", 0x1234);
    EXPECT_EQ(label->GetAddress(), 0x1234u);
    EXPECT_EQ(label->words[0], 1u);
    auto* thunk = registry.CreateThunk(compiland, "j_f", 0, 0x1300, 5, false);
    EXPECT_EQ(thunk->flags, kSymFixed);
    // Children of a compiland that is not yet sorted are appended in creation order: s_table,
    // g_table, $L100, j_f. g_far is not among them.
    ASSERT_EQ(compiland->GetChildCount(), 4);
    EXPECT_EQ(compiland->GetChild(3), thunk);

    // A variant value occupies four words. Here the first word is the variant kind and the third
    // holds 7.
    const uint32_t value[4] = {kVariantInt32, 0, 7, 0};
    // A constant without a parent is both named in the table and kept in the constants list. A
    // constant with a compiland only becomes that compiland's fifth child.
    auto* loose = registry.CreateConstant(nullptr, "SEVEN", t.intType, value, true, true);
    auto* kept = registry.CreateConstant(compiland, "EIGHT", t.intType, value, true, true);
    EXPECT_EQ(registry.FindSymbol("SEVEN"), loose);
    ASSERT_EQ(registry.Constants().Count(), 1);
    EXPECT_EQ(registry.Constants()[0], loose);
    EXPECT_EQ(compiland->GetChild(4), kept);

    // A public symbol is kept only in the publics list. It is neither found by name nor added to a
    // compiland.
    auto* publicSymbol = registry.CreatePublic(2, "_main", 0x1000, 0xFFFFFFFF);
    EXPECT_EQ(registry.FindSymbol("_main"), nullptr);
    ASSERT_EQ(registry.Publics().Count(), 1);
    EXPECT_EQ(registry.Publics()[0], publicSymbol);
}

TEST_F(RegistryTest, UDTDefinitionsForwardReferencesAndDuplicates) {
    bool duplicate = true;
    // duplicate starts as true so the test can see CreateUDT clear it. Property 0x80 with false
    // makes a forward reference that is fixed but has no known size.
    auto* forward = registry.CreateUDT("Widget", 0, kUdtClass, 0x80, false, &duplicate);
    EXPECT_FALSE(duplicate);
    EXPECT_FALSE(forward->HasFlag(kSymSizeKnown));
    EXPECT_TRUE(forward->HasFlag(kSymFixed));

    // The definition completes the forward reference.
    auto* definition = registry.CreateUDT("Widget", 24, kUdtClass, 0x10, true, &duplicate);
    // The definition fills in the existing object rather than replacing it, so pointers already
    // taken to the forward reference stay valid.
    EXPECT_EQ(definition, forward);
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(forward->size, 24u);
    EXPECT_EQ(forward->property, 0x10);
    EXPECT_TRUE(forward->HasFlag(kSymSizeKnown));

    // A later forward reference, or the same definition again, is a duplicate.
    EXPECT_EQ(registry.CreateUDT("Widget", 0, kUdtClass, 0x80, false, &duplicate), forward);
    EXPECT_TRUE(duplicate);
    EXPECT_EQ(registry.CreateUDT("Widget", 24, kUdtClass, 0x10, true, &duplicate), forward);
    EXPECT_TRUE(duplicate);
    EXPECT_EQ(forward->size, 24u);

    // Another full definition answers the stored one unchanged, without the flag.
    EXPECT_EQ(registry.CreateUDT("Widget", 32, kUdtClass, 0x12, true, &duplicate), forward);
    // A conflicting size of 32 is ignored: the stored 24-byte definition is returned, and
    // duplicate stays false.
    EXPECT_FALSE(duplicate);
    EXPECT_EQ(forward->size, 24u);

    // Names are normalised before the look-up.
    auto* list = registry.CreateUDT("List<class Widget *>", 8, kUdtClass, 0, true);
    // Normalisation drops the "class " keyword and the space before '*', so both spellings land in
    // the same table entry.
    EXPECT_EQ(list->name, "List<Widget*>");
    EXPECT_EQ(registry.CreateUDT("List<Widget*>", 8, kUdtClass, 0, true, &duplicate), list);
    EXPECT_TRUE(duplicate);

    // Anonymous names: numbered, never looked up; empty names stay empty.
    uint32_t next = vMsSymType::anonymousCounter;
    auto* first = registry.CreateUDT("__unnamed", 4, kUdtUnion, 0, true);
    auto* second = registry.CreateUDT("__unnamed", 4, kUdtUnion, 0, true, &duplicate);
    EXPECT_EQ(first->name, "_" + std::to_string(next));
    EXPECT_EQ(second->name, "_" + std::to_string(next + 1));
    // Renamed anonymous records are never matched against earlier ones, so duplicate stays false.
    EXPECT_FALSE(duplicate);
    // Newer compilers call them "<unnamed-tag>": each record is its own type too.
    auto* tagged1 = registry.CreateUDT("<unnamed-tag>", 4, kUdtStruct, 0x200, true);
    auto* tagged2 = registry.CreateUDT("<unnamed-tag>", 4, kUdtUnion, 0x600, true, &duplicate);
    auto* tagged3 = registry.CreateUDT("<unnamed-tag>", 4, kUdtStruct, 0x200, true, &duplicate);
    EXPECT_FALSE(duplicate);
    // "<unnamed-tag>" draws from the same counter as "__unnamed". tagged1 therefore continues at
    // next + 2.
    EXPECT_EQ(tagged1->name, "_" + std::to_string(next + 2));
    EXPECT_TRUE(tagged1 != tagged2 && tagged2 != tagged3 && tagged1 != tagged3);
    EXPECT_TRUE(tagged2->IsUnion());
    // Qualified anonymous names are not numbered. Each call still makes a new record, and the name
    // look-up finds the first one entered.
    for (const char* qualified : {"Outer::__unnamed", "Outer::<unnamed-tag>"}) {
        SCOPED_TRACE(qualified);
        auto* nested1 = registry.CreateUDT(qualified, 4, kUdtStruct, 0, true);
        auto* nested2 = registry.CreateUDT(qualified, 4, kUdtStruct, 0, true);
        EXPECT_NE(nested1, nested2);
        EXPECT_EQ(registry.FindType(kTagUDT, qualified), nested1);
    }
    // An empty name is neither numbered nor merged: each call makes a new record whose name stays
    // empty.
    auto* empty1 = registry.CreateUDT("", 4, kUdtStruct, 0, true);
    EXPECT_NE(registry.CreateUDT("", 4, kUdtStruct, 0, true), empty1);
    EXPECT_EQ(empty1->name, "");
}

TEST_F(RegistryTest, EnumDefinitions) {
    auto* forward = registry.CreateEnum("Mode", t.intType, 0x80, true, false);
    // The full definition completes the forward enum in place, and its property 0x02 replaces
    // 0x80.
    auto* full = registry.CreateEnum("Mode", t.intType, 0x02, true, true);
    EXPECT_EQ(full, forward);
    EXPECT_EQ(forward->property, 0x02);
    EXPECT_EQ(registry.CreateEnum("Mode", t.intType, 0x80, true, false), forward);
    // Two full definitions both exist; the look-up finds the first.
    auto* second = registry.CreateEnum("Mode", t.intType, 0x02, true, true);
    // Unlike CreateUDT, which returns the stored definition, a second full enum definition makes a
    // new object.
    EXPECT_NE(second, forward);
    EXPECT_EQ(registry.FindType(kTagEnum, "Mode"), forward);
}

TEST_F(RegistryTest, ModuleNames) {
    // Module indices count up from 0 in the order names are first added.
    EXPECT_EQ(registry.AddModuleName("main.obj"), 0);
    // The directory and file name are joined with "/", so the stored name is "c:/src/util.cpp".
    EXPECT_EQ(registry.AddModuleName("util.cpp", "c:/src"), 1);
    EXPECT_EQ(registry.GetModuleName(1), "c:/src/util.cpp");
    // A trailing "/" on the directory gives the same joined path, so the existing index 1 comes
    // back.
    EXPECT_EQ(registry.AddModuleName("util.cpp", "c:/src/"), 1);  // no doubled "/"
    // A name starting with "/" ignores the directory and is stored as given.
    EXPECT_EQ(registry.AddModuleName("/abs/x.h", "c:/src"), 2);
    EXPECT_EQ(registry.GetModuleName(2), "/abs/x.h");
    EXPECT_EQ(registry.AddModuleName("main.obj"), 0);
    EXPECT_EQ(registry.AddModuleName("MAIN.obj"), 3);  // case-sensitive
    // Indices out of range in either direction give an empty name, not a failure.
    EXPECT_EQ(registry.GetModuleName(9), "");
    EXPECT_EQ(registry.GetModuleName(-1), "");
    EXPECT_EQ(compiland->ModuleName(), "main.obj");
}

TEST_F(RegistryTest, PendingArraysTakeTheirCountOnceElementsAreKnown) {
    auto* later = registry.CreateUDT("Later", 0, kUdtStruct, 0x80, false);
    // With the element type still a forward reference of unknown size, the count is left at 0.
    auto* array = registry.CreateArray(0, later, t.intType, 48, true, true);
    auto* unknown = registry.CreateArray(0, nullptr, t.intType, 48, true, true);
    registry.QueuePendingArray(array);
    registry.QueuePendingArray(unknown);
    registry.CreateUDT("Later", 12, kUdtStruct, 0, true);
    // After Later gets its 12-byte size, the count is computed as 48 / 12 = 4. The array with no
    // element type stays at 0, and the total size of 48 does not change.
    registry.ResolvePendingArrays();
    EXPECT_EQ(array->count, 4);
    EXPECT_EQ(unknown->count, 0);
    EXPECT_EQ(array->GetSize(), 48u);
}

TEST_F(RegistryTest, CompilandChildrenSortBySectionKeyThenAddress) {
    // Sections of a hand-made image: .text 0x1000-0x1FFF (index 0),
    // .rdata 0x2000-0x2FFF (index 1), .data 0x3000-0x3FFF (key -1).
    struct Image : vMsSymType {
        // Keys are compared before addresses. .data (key -1) sorts before .text (0), which sorts
        // before .rdata (1).
        int SectionKey(uint32_t address) const override {
            if (address >= 0x3000 && address <= 0x3FFF) return -1;
            return address >= 0x2000 ? 1 : 0;
        }
    } image;
    auto* c = image.CreateCompiland(0);
    auto* f2 = image.CreateFunction(c, "f2", 0x1800, 4, nullptr, true, true);
    auto* ro = image.CreateGlobalData(c, "ro", 0, 0x2100, nullptr, true);
    auto* d2 = image.CreateGlobalData(c, "d2", 0, 0x3200, nullptr, true);
    auto* f1 = image.CreateFunction(c, "f1", 0x1000, 4, nullptr, true, true);
    auto* d1 = image.CreateGlobalData(c, "d1", 0, 0x3000, nullptr, true);
    // A compiland does not keep its children ordered until SortChildren has run once.
    EXPECT_FALSE(c->KeepsOrder());
    image.SortChildren(c);
    EXPECT_TRUE(c->KeepsOrder());
    // d1 and d2 (key -1) come first by address, then f1 and f2 (key 0), then ro (key 1).
    const vSymType* expected[] = {d1, d2, f1, f2, ro};
    ASSERT_EQ(c->GetChildCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->GetChild(i), expected[i]) << i;

    // Symbols added once the compiland is sorted take their place.
    auto* f3 = image.CreateFunction(c, "f3", 0x1400, 4, nullptr, true, true);
    auto* d3 = image.CreateGlobalData(c, "d3", 0, 0x3100, nullptr, true);
    auto* ro2 = image.CreateGlobalData(c, "ro2", 0, 0x2200, nullptr, true);
    // f0 has the same key and address as f1 and is placed after it, so equal children keep their
    // insertion order.
    auto* f0 = image.CreateThunk(c, "f0", 0, 0x1000, 5, true);  // after the child of equal key
    auto* moved = image.CreateGlobalData(nullptr, "d0", 0, 0x3000, nullptr, true);
    // MoveToCompiland inserts by the same order. d0 at 0x3000 follows d1, which has the same key
    // and address.
    image.MoveToCompiland(c, moved);
    const vSymType* later[] = {d1, moved, d3, d2, f1, f0, f3, f2, ro, ro2};
    ASSERT_EQ(c->GetChildCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c->GetChild(i), later[i]) << i;
    delete c;
}

TEST_F(RegistryTest, RenamingAcceptsOnlyDecoratedNames) {
    // The function is created as "_run"; the last two false flags do not stop renaming.
    auto* f = registry.CreateFunction(compiland, "_run", 0x1000, 4, nullptr, false, false);
    // An empty name and the undecorated "run" are both refused, so the name stays "_run". The
    // '?'-prefixed decorated name is accepted.
    f->SetName("");
    f->SetName("run");
    EXPECT_EQ(f->name, "_run");
    f->SetName("?run@@YAXXZ");
    EXPECT_EQ(f->name, "?run@@YAXXZ");
    // Renaming moves the entry in the name table: the old name no longer finds the function.
    EXPECT_EQ(registry.FindSymbol("?run@@YAXXZ"), f);
    EXPECT_EQ(registry.FindSymbol("_run"), nullptr);
    // 0x1002 lies inside the 4 bytes from 0x1000, so the address look-up still finds the renamed
    // function.
    EXPECT_EQ(registry.FindSymbolByAddress(0x1002), f);  // the index follows the table
}

TEST_F(RegistryTest, DrainingAndDeletingSymbols) {
    auto* early = registry.CreateGlobalData(nullptr, "early", 0, 0x3000, nullptr, true);
    registry.CreatePublic(0, "_pub", 0x1000, 4);
    auto* f = registry.CreateFunction(compiland, "f", 0x1000, 4, nullptr, true, true);

    // TakeGlobals hands over the whole list and leaves the registry's list empty.
    Array<vSymTypeData*> globals = registry.TakeGlobals();
    ASSERT_EQ(globals.Count(), 1);
    EXPECT_TRUE(registry.Globals().Empty());
    // Moving sets the parent, enters the name table and the address index, and appends to the
    // unsorted compiland after f.
    registry.MoveToCompiland(compiland, early);
    EXPECT_EQ(early->parent, compiland);
    EXPECT_EQ(registry.FindSymbol("early"), early);
    EXPECT_EQ(compiland->GetChild(1), early);
    EXPECT_EQ(registry.FindSymbolByAddress(0x3000), early);

    // TakePublics moves ownership to the caller. Only the caller can free these, so the test
    // deletes them.
    Array<vSymTypePublic*> publics = registry.TakePublics();
    ASSERT_EQ(publics.Count(), 1);
    EXPECT_TRUE(registry.Publics().Empty());
    delete publics[0];  // the caller owns what it took

    // DeleteObject undoes every registration at once: name table, compiland children and address
    // index. f at 0x1000 is untouched.
    registry.DeleteObject(early);
    EXPECT_EQ(registry.FindSymbol("early"), nullptr);
    EXPECT_EQ(compiland->GetChildCount(), 1);
    EXPECT_EQ(registry.FindSymbolByAddress(0x3000), nullptr);
    EXPECT_EQ(registry.FindSymbolByAddress(0x1000), f);

    auto* scratch = registry.CreateFunctionType(kCallCdecl, 1, false, false);
    scratch->AddArgument(t.intType, "a", true);
    // A function type is deleted together with the argument it holds.
    registry.DeleteObject(scratch);
    const uint32_t value[4] = {kVariantInt32, 0, 1, 0};
    // Deleting a parentless constant also removes it from the constants list and the name table.
    registry.DeleteObject(registry.CreateConstant(nullptr, "ONE", t.intType, value, true, true));
    EXPECT_TRUE(registry.Constants().Empty());
    EXPECT_EQ(registry.FindSymbol("ONE"), nullptr);
}

}  // namespace
