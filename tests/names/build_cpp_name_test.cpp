// Records built for addresses from the host's names, the type printer and
// the debug symbols, and the two caches.
#include <gtest/gtest.h>

#include "decompiler/vFunction.h"
#include "tests/names/NamesTestSupport.h"

namespace {

// Adds helpers that place debug functions and host names on top of NamesTest, whose registry and
// caches are rebuilt for every test.
class BuildCppNameTest : public namestest::NamesTest {
protected:
    // A function type as the debug information gives it: "argN" names, `Fixed`.
    vSymTypeFunctionSignature* FunctionType(vSymType* returnType, std::initializer_list<vSymType*> arguments,
                                            uint32_t convention = kCallCdecl) {
        // The count comes from the list size before AddArgument fills it in. Names follow list
        // order ("arg0", "arg1"), and a nullptr entry adds an untyped argument.
        auto* type = registry.CreateFunctionType(convention, static_cast<int32_t>(arguments.size()), true, true);
        type->SetType(returnType);
        int i = 0;
        for (vSymType* argument : arguments) type->AddArgument(argument, "arg" + std::to_string(i++), true);
        return type;
    }
    vSymTypeFunction* DebugFunction(const std::string& name, uint32_t address, vSymType* type) {
        // Every function goes into the registry's single compiland and covers 16 bytes from its
        // address.
        return registry.CreateFunction(registry.compiland(), name, address, 16, type, true, true);
    }
    // A failed ASSERT here returns only from this helper, so the calling test keeps running.
    static void HostName(uint32_t address, const char* name) { ASSERT_TRUE(host::set_name(address, name, 0)); }
};

// With 0, 0 the "__imp_" prefix is stripped from the slot's host name, leaving "_Beep@8". "@8"
// means 8 bytes of stack arguments, which are 2 four-byte words. The untyped data symbol is
// replaced by a function symbol at the same address. That function has no argument types, so the
// prototype is empty.
TEST_F(BuildCppNameTest, ImportSlotIsDescribedAsTheImportedFunction) {
    // The debug information placed an untyped data symbol at the slot; the
    // host's type library does not know the function.
    registry.CreateGlobalData(registry.compiland(), "__imp__Beep@8", 0, 0x402000, nullptr, false);
    HostName(0x402000, "__imp__Beep@8");
    CppName* record = GetCppName(0x402000, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->isImport, 1);
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->hostName, "_Beep@8");
    EXPECT_EQ(record->name, "_Beep@8");
    EXPECT_EQ(record->StackArgumentWords(), 2);
    ASSERT_NE(record->symbol, nullptr);
    EXPECT_EQ(record->symbol->tag, kTagFunction);  // the data symbol gave way to a function
    EXPECT_EQ(registry.FindSymbolByAddress(0x402000), record->symbol);
    EXPECT_EQ(record->PrototypeText(), "_Beep@8()");
}

TEST_F(BuildCppNameTest, KeepingTheImportNameLeavesTheSlotAlone) {
    HostName(0x402010, "__imp_?Greet@@YAXH@Z");
    // With 1, 1 the import prefix stays in the host name, the record is not an import, and the
    // declaration is the undecorated text.
    CppName* record = GetCppName(0x402010, 1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hostName, "__imp_?Greet@@YAXH@Z");
    EXPECT_EQ(record->isImport, 0);
    EXPECT_EQ(record->declaration, "void __cdecl Greet(int)");

    HostName(0x402014, "__imp_?Greet2@@YAXH@Z");
    // With 0, 0 the prefix is stripped, and the prototype is rebuilt from the signature with
    // generated argument names.
    CppName* slot = GetCppName(0x402014, 0, 0);
    EXPECT_EQ(slot->isImport, 1);
    EXPECT_EQ(slot->hostName, "?Greet2@@YAXH@Z");
    EXPECT_EQ(slot->PrototypeText(), "void Greet2(int arg0)");
}

TEST_F(BuildCppNameTest, DecoratedNameThatNeitherDemanglesNorUndecorates) {
    HostName(0x401000, "?bad@@ZZZ");
    // Undecorating fails, so the declaration stays the raw host name and hasPrototype is 0.
    CppName* record = GetCppName(0x401000, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->declaration, "?bad@@ZZZ");
    EXPECT_EQ(record->hasPrototype, 0);
    // The lines are cleared so only the warning from PrototypeText is counted; it appends "()" to
    // the bare name.
    namestest::Lines().clear();
    EXPECT_EQ(record->PrototypeText(), "?bad@@ZZZ()");
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("CppName: Only name, correction is required!"), std::string::npos);
}

TEST_F(BuildCppNameTest, LineNumberVariableIsHidden) {
    // The line-number static gets type short and is hidden from output.
    HostName(0x406000, "?__LINE__Var@?1??f@@YAXXZ@4JA");
    CppName* record = GetCppName(0x406000, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->declaration, "short __LINE__");
    EXPECT_EQ(record->name, "__LINE__");
    EXPECT_TRUE(record->IsHidden());
    EXPECT_EQ(record->symbol->GetType(), shortType);
}

TEST_F(BuildCppNameTest, UnknownLibraryNameLosesItsHostName) {
    HostName(0x401100, "unknown_libname_3");
    // The printer hook stands in for the host's type text for every address.
    names::HostText().typeText = [](uint32_t) { return std::string("int __cdecl unknown_libname_3(int)"); };
    CppName* record = GetCppName(0x401100, 1, 0);
    ASSERT_NE(record, nullptr);
    // The "unknown_libname_" host name is removed from the host, so the declaration falls back to
    // the bare name and is not a full declaration.
    EXPECT_EQ(host::GetName(0x401100), "");
    EXPECT_EQ(record->fullDeclaration, 0);
    EXPECT_EQ(record->declaration, "unknown_libname_3");  // the host has no demangled name left
}

TEST_F(BuildCppNameTest, RuntimeHelpersHaveFixedDeclarations) {
    HostName(0x401200, "__chkstk");
    HostName(0x401210, "__ftol");
    HostName(0x401220, "__chkesp");
    HostName(0x407000, "__real@8@4000c000000000000000");
    // These helpers get fixed declarations, and __chkesp gets stdcall. The "__real@" constant is
    // typed double and flagged, and none of this produces a warning.
    EXPECT_EQ(GetCppName(0x401200, 1, 1)->PrototypeText(), "void __chkstk()");
    EXPECT_EQ(GetCppName(0x401210, 1, 1)->PrototypeText(), "unsigned short __ftol(double arg0)");
    EXPECT_EQ(GetCppName(0x401220, 1, 1)->CallingConvention(true), kCallStdcall);

    CppName* real = GetCppName(0x407000, 0, 0);
    EXPECT_EQ(real->declaration, "double __real@8@4000c000000000000000");
    EXPECT_EQ(real->isRealConstant, 1);
    EXPECT_EQ(real->name, "__real@8@4000c000000000000000");
    ASSERT_NE(real->symbol, nullptr);
    EXPECT_EQ(real->symbol->GetType(), doubleType);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(BuildCppNameTest, AllDivAlwaysTakesFourIntegers) {
    // The debug signature says void and no arguments, yet the record gives four int arguments and
    // an int return.
    DebugFunction("_alldiv", 0x401300, FunctionType(voidType, {}, kCallStdcall));
    CppName* record = GetCppName(0x401300, 1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->PrototypeText(), "int _alldiv(int arg0, int arg1, int arg2, int arg3)");
}

TEST_F(BuildCppNameTest, UntypedLastArgumentMakesTheSignatureVariadic) {
    // A trailing nullptr argument becomes "...". ArgumentCount excludes it (1), and cdecl is kept.
    DebugFunction("SumVariadic", 0x401400, FunctionType(intType, {intType, nullptr}));
    HostName(0x401400, "?SumVariadic@@YAHHZZ");
    CppName* record = GetCppName(0x401400, 1, 1);
    EXPECT_EQ(record->isVariadic, 1);
    EXPECT_EQ(record->ArgumentCount(), 1);
    EXPECT_EQ(record->PrototypeText(), "int SumVariadic(int arg0, ...)");
    EXPECT_EQ(record->CallingConvention(true), kCallCdecl);

    // A single untyped argument stays.
    DebugFunction("OnlyEllipsis", 0x401440, FunctionType(intType, {nullptr}));
    HostName(0x401440, "?OnlyEllipsis@@YAHZZ");
    CppName* single = GetCppName(0x401440, 1, 1);
    EXPECT_EQ(single->isVariadic, 0);
    EXPECT_EQ(single->ArgumentCount(), 1);
}

TEST_F(BuildCppNameTest, DebugSymbolWithoutParametersNeedsNoText) {
    // A thiscall signature with a Shape* this type makes the record a destructor of Shape with no
    // return value, and the host name is dropped.
    auto* shape = registry.CreateUDT("Shape", 8, kUdtClass, 0, true);
    auto* type = FunctionType(voidType, {}, kCallThiscall);
    type->thisType = registry.CreatePointer(shape, true);
    DebugFunction("Shape::~Shape", 0x401500, type);
    HostName(0x401500, "??1Shape@@UAE@XZ");
    CppName* record = GetCppName(0x401500, 1, 1);
    EXPECT_EQ(record->hostName, "");  // the symbol said everything
    EXPECT_EQ(record->className, "Shape");
    EXPECT_TRUE(record->IsDestructor());
    EXPECT_EQ(record->HasReturnValue(), 0);
    EXPECT_EQ(record->PrototypeText(), "Shape::~Shape()");
}

TEST_F(BuildCppNameTest, UntypedDebugSymbolWithDecoratedName) {
    // The symbol has no type and a decorated name, and the "sub_" host name is ignored. The
    // declaration comes from undecorating the symbol's name, and the symbol then gets a fixed
    // cdecl signature.
    DebugFunction("?Triple@@YAHH@Z", 0x401600, nullptr);
    HostName(0x401600, "sub_401600");
    CppName* record = GetCppName(0x401600, 1, 1);
    EXPECT_EQ(record->declaration, "int __cdecl Triple(int)");
    EXPECT_EQ(record->PrototypeText(), "int Triple(int arg0)");
    auto* type = static_cast<vSymTypeFunctionSignature*>(record->symbol->GetType());
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(record->symbol->HasFlag(kSymFixed));
    EXPECT_EQ(type->callingConvention, kCallCdecl);
}

TEST_F(BuildCppNameTest, MethodsFromDecoratedHostNames) {
    // Member-function decorations give thiscall and a this type of "Accumulator*"; the class type
    // is created if absent.
    HostName(0x401700, "?Add@Accumulator@@QAEHH@Z");
    HostName(0x401710, "??0Accumulator@@QAE@H@Z");
    CppName* add = GetCppName(0x401700, 1, 1);
    EXPECT_EQ(add->PrototypeText(), "int Accumulator::Add(int arg0)");
    auto* type = static_cast<vSymTypeFunctionSignature*>(add->symbol->GetType());
    EXPECT_EQ(type->callingConvention, kCallThiscall);
    ASSERT_NE(type->thisType, nullptr);
    EXPECT_EQ(type->thisType->GetName(), "Accumulator*");

    // GetCppName reads newObjectSize while building the constructor, so 12 becomes the class size
    // with kSymSizeKnown. It is reset at once so later lookups in this test are unaffected.
    newObjectSize = 12;  // the constructor call follows "operator new(12)"
    CppName* constructor = GetCppName(0x401710, 1, 1);
    newObjectSize = 0;
    EXPECT_TRUE(constructor->IsConstructor());
    EXPECT_EQ(constructor->HasReturnValue(), 1);
    EXPECT_EQ(constructor->PrototypeText(), "Accumulator::Accumulator(int arg0)");
    auto* accumulator = static_cast<vSymTypeUDT*>(registry.FindType(kTagUDT, "Accumulator"));
    ASSERT_NE(accumulator, nullptr);
    EXPECT_EQ(accumulator->size, 12u);
    EXPECT_TRUE(accumulator->HasFlag(kSymSizeKnown));
}

TEST_F(BuildCppNameTest, PrintedDeclarationNamesTheArguments) {
    HostName(0x401800, "f_printed");
    // The printed declaration is parsed. A named argument keeps its name ("p") and type (char*),
    // and an unnamed one gets "arg" plus its position. fullDeclaration 1 makes the prototype the
    // printed text.
    names::HostText().typeText = [](uint32_t) { return std::string("int __cdecl f(char *p, int)"); };
    CppName* record = GetCppName(0x401800, 1, 1);
    EXPECT_EQ(record->fullDeclaration, 1);
    EXPECT_EQ(record->name, "f");
    EXPECT_EQ(record->ArgumentName(0), "p");
    EXPECT_EQ(record->ArgumentType(0)->GetName(), "char*");
    EXPECT_EQ(record->ArgumentName(1), "arg1");
    EXPECT_EQ(record->ArgumentType(1), intType);
    EXPECT_EQ(record->PrototypeText(), "int __cdecl f(char *p, int)");

    // An argument whose name comes out empty sends the prototype back to the signature.
    HostName(0x401810, "g_printed");
    // "char * **" yields an empty argument name, so the record is not a full declaration and the
    // prototype comes from the signature.
    names::HostText().typeText = [](uint32_t) { return std::string("void __cdecl g(char * **)"); };
    CppName* unnamed = GetCppName(0x401810, 1, 1);
    EXPECT_EQ(unnamed->fullDeclaration, 0);
    EXPECT_EQ(unnamed->PrototypeText(), "void g(char*** arg0)");
}

TEST_F(BuildCppNameTest, PrintedNamesReachTheDebugSignature) {
    DebugFunction("h", 0x401900, FunctionType(intType, {intType, intType}));
    // With no host name set, the printed argument names are copied into the debug signature, and
    // its needsArgNames becomes 0.
    names::HostText().typeText = [](uint32_t) { return std::string("int __cdecl h(int count, int limit)"); };
    CppName* record = GetCppName(0x401900, 1, 1);
    EXPECT_EQ(record->ArgumentName(0), "count");
    EXPECT_EQ(record->ArgumentName(1), "limit");
    EXPECT_EQ(static_cast<vSymTypeFunctionSignature*>(record->symbol->GetType())->needsArgNames, 0u);
}

TEST_F(BuildCppNameTest, GlobalAfterAStructureWithoutSizeWaits) {
    // Problems found while building are recorded on gCurrentFunction.
    vFunction function(0x401000, 0x401100);
    gCurrentFunction = &function;
    auto* udt = registry.CreateUDT("Registry", kCppNoSize, kUdtClass, 0, false);
    registry.CreateGlobalData(registry.compiland(), "gRegistry", 0, 0x403000, udt, true);
    // 0x403004 is 4 bytes into gRegistry, whose type has no size yet. The lookup returns null and
    // caches nothing. It records one kProblemEmptyType naming the type and marks the function
    // failed.
    EXPECT_EQ(GetCppName(0x403004, 0, 0), nullptr);
    EXPECT_EQ(FindCppName(0x403004), nullptr);  // not cached
    ASSERT_EQ(function.problems.Count(), 1);
    EXPECT_EQ(function.problems[0].kind, kProblemEmptyType);
    EXPECT_EQ(function.problems[0].name, "Registry");
    EXPECT_TRUE(function.failed);

    // Once the size is known the address is a part of the global.
    udt->size = 8;
    udt->SetFlag(kSymSizeKnown, true);
    CppName* record = GetCppName(0x403004, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "gRegistry");
    // The pointer is cleared before the local function goes out of scope.
    gCurrentFunction = nullptr;
}

TEST_F(BuildCppNameTest, GlobalAfterAForwardReferenceNeverDefinedIsAnInteger) {
    // Size 0 is a known size (the type holds nothing); only -1 is unknown.
    auto* opaque = registry.CreateUDT("Opaque", 0, kUdtStruct, kPropertyForwardRef, false);
    registry.CreateGlobalData(registry.compiland(), "gOpaque", 0, 0x403200, opaque, true);
    HostName(0x403204, "dword_403204");
    CppName* record = GetCppName(0x403204, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->newUdtPending, 0);
    ASSERT_NE(record->symbol, nullptr);
    EXPECT_EQ(record->symbol->GetType(), intType);
    EXPECT_EQ(record->symbol->GetAddress(), 0x403204u);
}

TEST_F(BuildCppNameTest, UnnamedGlobalAfterPlainDataIsAnInteger) {
    // 0x403108 is 8 bytes past a 4-byte int, so it is outside gCounter and gets a new int symbol,
    // registered at that address.
    registry.CreateGlobalData(registry.compiland(), "gCounter", 0, 0x403100, intType, true);
    HostName(0x403108, "dword_403108");
    CppName* record = GetCppName(0x403108, 0, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->symbol, nullptr);
    EXPECT_EQ(record->symbol->GetType(), intType);
    EXPECT_EQ(record->symbol->GetAddress(), 0x403108u);
    EXPECT_EQ(registry.FindSymbolByAddress(0x403108), record->symbol);
}

TEST_F(BuildCppNameTest, DataRecordsOfDecoratedNames) {
    // Data records are built from decorated names alone, with no debug symbols present.
    HostName(0x408000, "?gHandlers@@3PAP6AHH@ZA");
    HostName(0x408010, "?gM@@3PAY03HA");
    HostName(0x408020, "??_C@_05ABCDEFGH@hello?$AA@");
    CppName* handlers = GetCppName(0x408000, 0, 0);
    EXPECT_EQ(handlers->name, "gHandlers");
    EXPECT_EQ(handlers->symbol->GetType()->GetName(), "int**");  // names of function pointers show the return type
    EXPECT_TRUE(handlers->symbol->GetType()->IsPointerTo(kTagPointerType));
    CppName* matrix = GetCppName(0x408010, 0, 0);
    EXPECT_EQ(matrix->name, "gM");
    EXPECT_TRUE(matrix->symbol->GetType()->IsPointerTo(kTagArrayType));
    CppName* literal = GetCppName(0x408020, 0, 0);
    EXPECT_EQ(literal->name, "`string'");
    EXPECT_TRUE(literal->symbol->GetType()->IsSpecial());
    // The pool name says whether a literal is wide: each kind has its own type.
    HostName(0x408040, "??_C@_1M@ABCDEFGH@?$AAh?$AAi?$AA?$AA@");
    HostName(0x408060, "??_C@_02ABCDEFGH@hi?$AA@");
    struct Case {
        uint32_t address;
        uint32_t specialKind;
    };
    for (const Case& c : {Case{0x408040, 1}, Case{0x408060, 0}, Case{0x408020, 0}}) {
        CppName* pool = GetCppName(c.address, 0, 0);
        ASSERT_TRUE(pool && pool->symbol && pool->symbol->GetType() && pool->symbol->GetType()->IsSpecial());
        EXPECT_EQ(static_cast<vSymTypeSpecial*>(pool->symbol->GetType())->specialKind, c.specialKind) << std::hex << c.address;
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(BuildCppNameTest, FunctionPointerInsideAGlobalGetsItsPath) {
    // Both members of Ops are 32-bit pointers to int(int), at bit offsets 0 and 32, and gTable
    // holds 3 of them in 12 bytes.
    auto* pointer = registry.CreatePointer(FunctionType(intType, {intType}), true);
    auto* ops = registry.CreateUDT("Ops", 8, kUdtStruct, 0, true);
    ops->AddMember("first", pointer, 0, 32, kAccessPublic, false, true, true);
    ops->AddMember("second", pointer, 32, 32, kAccessPublic, false, true, true);
    registry.CreateGlobalData(registry.compiland(), "gOps", 0, 0x409000, ops, true);
    auto* table = registry.CreateArray(3, pointer, intType, 12, true, true);
    registry.CreateGlobalData(registry.compiland(), "gTable", 0, 0x409100, table, true);

    // 0x409004 is 4 bytes into gOps, which is member "second". 0x409108 is 8 bytes into gTable,
    // and 8 / 4 gives index 2. In both cases the prototype comes from the member's function type.
    CppName* second = GetCppName(0x409004, 1, 0);
    EXPECT_EQ(second->name, "gOps.second");
    EXPECT_EQ(second->PrototypeText(), "int gOps.second(int arg0)");
    CppName* third = GetCppName(0x409108, 1, 0);
    EXPECT_EQ(third->name, "gTable[2]");
    EXPECT_EQ(third->ArgumentCount(), 1);
}

TEST_F(BuildCppNameTest, VirtualTableOfAnUnknownClassIsGivenOnTheSecondAsk) {
    // The first ask creates class Widget and returns null; the second returns the record, and the
    // vtable address is stored at index 0.
    HostName(0x40A000, "??_7Widget@@6B@");
    EXPECT_EQ(GetCppName(0x40A000, 0, 0), nullptr);  // the class had to be created
    CppName* record = GetCppName(0x40A000, 0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "Widget::`vftable'");
    auto* widget = static_cast<vSymTypeUDT*>(registry.FindType(kTagUDT, "Widget"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetVTableAt(0), 0x40A000u);
}

TEST_F(BuildCppNameTest, CachesByAddressAndByName) {
    HostName(0x401000, "?Triple@@YAHH@Z");
    CppName* record = GetCppName(0x401000, 1, 1);
    // A later ask with different arguments returns the same cached record.
    EXPECT_EQ(GetCppName(0x401000, 0, 0), record);
    EXPECT_EQ(FindCppName(0x401000), record);
    EXPECT_EQ(FindCppName(0x401004), nullptr);

    auto* method = FunctionType(intType, {intType}, kCallThiscall);
    // A record by name has address 0xFFFFFFFF. It takes its class from the part before "::" and
    // its type from the given signature, and a later ask with nullptr returns the cached record.
    CppName* virtualMethod = GetCppNameByName("Shape::Area", 1, method);
    EXPECT_EQ(virtualMethod->address, 0xFFFFFFFFu);
    EXPECT_EQ(virtualMethod->className, "Shape");
    EXPECT_EQ(virtualMethod->hasPrototype, 1);
    EXPECT_EQ(virtualMethod->symbol->GetType(), method);
    EXPECT_EQ(virtualMethod->PrototypeText(), "int Shape::Area(int arg0)");
    EXPECT_EQ(GetCppNameByName("Shape::Area", 1, nullptr), virtualMethod);

    // With no signature, there is no prototype and ArgumentCount is -1.
    CppName* bare = GetCppNameByName("eax", 1, nullptr);
    EXPECT_EQ(bare->hasPrototype, 0);
    EXPECT_EQ(bare->ArgumentCount(), -1);

    RemoveCppName(record);
    EXPECT_EQ(FindCppName(0x401000), nullptr);
    EXPECT_EQ(record->name, "Triple");  // still valid until the caches are cleared
}

TEST_F(BuildCppNameTest, RegistryRemovalDropsTheRecordOfTheAddress) {
    // RemoveCrossSymbols on the 16-byte function at 0x40B000 returns true. It also drops the
    // record for 0x40B004, which lies inside that function, from the address cache and clears that
    // record's symbol.
    auto* owner = DebugFunction("Big", 0x40B000, FunctionType(intType, {}));
    registry.CreateGlobalData(registry.compiland(), "gInside", 0, 0x40B004, intType, true);
    CppName* inside = GetCppName(0x40B004, 0, 0);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(registry.RemoveCrossSymbols(owner));
    EXPECT_EQ(FindCppName(0x40B004), nullptr);
    EXPECT_EQ(inside->symbol, nullptr);
}

}  // namespace
