// Registry types built from type texts.
#include <gtest/gtest.h>

#include "decompiler/vFunction.h"
#include "tests/names/NamesTestSupport.h"

namespace {

class TypeFromTextTest : public namestest::NamesTest {
protected:
    // Every parse goes through the one fixture record, so fields a test sets on it (address,
    // nextData, kind, name, className) shape the parses that follow.
    vSymType* Make(const std::string& text) { return record.CreateTypeFromText(text); }
    CppName record;
};

TEST_F(TypeFromTextTest, KnownNamesAndDeclarators) {
    EXPECT_EQ(Make("int"), intType);
    EXPECT_EQ(Make("void"), voidType);
    // An empty text gives the same void type as "void", not null.
    EXPECT_EQ(Make(""), voidType);

    vSymType* pointer = Make("char const *");
    ASSERT_TRUE(pointer && pointer->IsPointer());
    EXPECT_EQ(pointer->GetType(), charType);
    EXPECT_EQ(static_cast<vSymTypePointer*>(pointer)->pointeeModifiers, kModConst);  // const char, not a const pointer
    // The printed name puts the qualifier first and drops the space before the '*'.
    EXPECT_EQ(pointer->GetName(), "const char*");

    vSymType* reference = Make("double &");
    ASSERT_TRUE(reference && reference->IsReference());
    EXPECT_EQ(reference->GetType(), doubleType);

    // A bare "unsigned" names unsigned long, not unsigned int.
    EXPECT_EQ(Make("unsigned")->GetName(), "unsigned long");
    EXPECT_EQ(Make("__int8"), charType);
    EXPECT_EQ(Make("unsigned __int64")->GetName(), "unsigned long long");
    EXPECT_EQ(Make("int **")->GetName(), "int**");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TypeFromTextTest, ArraysTakeTheirCountFromTheTextOrTheNextDatum) {
    vSymType* ten = Make("int [10]");
    ASSERT_TRUE(ten && ten->IsArray());
    EXPECT_EQ(static_cast<vSymTypeArray*>(ten)->count, 10);
    // The size is count times element size: 10 ints of 4 bytes give 40.
    EXPECT_EQ(ten->GetSize(), 40u);

    record.address = 0x404000;
    EXPECT_EQ(static_cast<vSymTypeArray*>(Make("int []"))->count, 1);  // no next datum

    // The next datum sits 0x28 bytes past the record's address 0x404000; that gap of 40 bytes
    // divided by the 4-byte int gives the count of 10 checked below.
    vSymTypeData* next = registry.CreateGlobalData(registry.compiland(), "gNext", 0, 0x404028, intType, true);
    record.nextData = next;
    EXPECT_EQ(static_cast<vSymTypeArray*>(Make("int []"))->count, 10);

    // char [2][3]: two arrays of three.
    auto* outer = static_cast<vSymTypeArray*>(Make("char [2][3]"));
    ASSERT_TRUE(outer && outer->IsArray());
    // The first bracket is the outer array: its count is 2, and its element is an array of 3.
    EXPECT_EQ(outer->count, 2);
    ASSERT_TRUE(outer->element && outer->element->IsArray());
    EXPECT_EQ(static_cast<vSymTypeArray*>(outer->element)->count, 3);
}

// The shape of a type: "*" a pointer, "Pt::*" a pointer to a member of Pt,
// "&" a reference, "[n]" an array of n, then the base's name; after a
// pointer or reference, "c" and "v" mark a const and a volatile of what it
// points to ("int const *" is "*c int").
std::string Shape(vSymType* type) {
    if (!type) return "null";
    // Arrays print their count before their element's shape, so "char [2][3]" reads "[2][3]char".
    if (type->IsArray()) {
        auto* array = static_cast<vSymTypeArray*>(type);
        return "[" + std::to_string(array->count) + "]" + Shape(array->element);
    }
    if (type->tag == kTagPointerType) {
        auto* pointer = static_cast<vSymTypePointer*>(type);
        std::string qualifiers = std::string(pointer->pointeeModifiers & kModConst ? "c" : "") +
                                 (pointer->pointeeModifiers & kModVolatile ? "v" : "");
        // Sigil gives the declarator's own text ("*", "&" or "Pt::*"), then the pointee's
        // qualifiers, then the pointee's shape.
        return pointer->Sigil() + qualifiers + " " + Shape(pointer->pointee);
    }
    // Function types stop here, so a member function pointer reads "Pt::* function" whatever its
    // signature.
    if (type->tag == kTagFunctionType) return "function";
    return type->GetName();
}

TEST_F(TypeFromTextTest, DeclaratorsQualifiersAndNamesOfTheCompiler) {
    struct Case {
        const char* text;
        const char* shape;
    };
    const Case cases[] = {
        // Brackets bind before the '*' on their left; a group encloses the brackets after it.
        {"int *[4]", "[4]* int"},
        {"int (*)[4]", "* [4]int"},
        {"int (&)[4]", "& [4]int"},
        {"char *[2][3]", "[2][3]* char"},
        {"char *(*)[4]", "* [4]* char"},
        {"int (**)[2][3]", "* * [2][3]int"},
        // Characters of each signedness, long double (8 bytes here), volatile.
        {"signed char", "signed char"},
        {"char", "char"},
        {"unsigned char", "unsigned char"},
        {"signed char *", "* signed char"},
        {"long double", "long double"},
        {"long double *", "* long double"},
        {"int volatile", "int"},
        {"int volatile *", "*v int"},
        {"int volatile *volatile", "*v int"},
        {"int const volatile *", "*cv int"},
        {"char const * *", "* *c char"},
        {"int *const", "* int"},
        // Pointers to members keep their class.
        {"int Pt::*", "Pt::* int"},
        {"int const Pt::*", "Pt::*c int"},
        {"char * Ns::Pt::*", "Ns::Pt::* * char"},
        {"int T<int>::*", "T<int>::* int"},
        {"int (__thiscall Pt::*)(int)", "Pt::* function"},
        {"int (__thiscall Pt::**)(int)", "* Pt::* function"},
    };
    // The streamed text names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(Shape(Make(c.text)), c.shape) << c.text;
    EXPECT_EQ(Make("long double")->GetSize(), 8u);
    EXPECT_EQ(Make("int Pt::*")->GetSize(), 4u);
    // "signed char" builds a type of its own, distinct from the registry's plain char.
    EXPECT_NE(Make("signed char"), charType);
    // The pointee of a member function pointer is a signature that keeps the __thiscall convention
    // from the text.
    auto* method = static_cast<vSymTypeFunctionSignature*>(Make("int (__thiscall Pt::*)(int)")->GetType());
    EXPECT_EQ(method->callingConvention, kCallThiscall);
    // A pointer to a member equals one of the same class only, and never a plain pointer.
    vSymType* member = Make("int Pt::*");
    EXPECT_EQ(member->GetName(), "int Pt::*");
    // Equality is checked from both sides, since a pointer to member must not match a plain
    // pointer or a one-element array in either direction.
    EXPECT_TRUE(member->IsEqual(Make("int Pt::*")));
    EXPECT_FALSE(member->IsEqual(Make("int Qt::*")));
    EXPECT_FALSE(member->IsEqual(Make("int *")));
    EXPECT_FALSE(Make("int *")->IsEqual(member));
    EXPECT_FALSE(member->IsEqual(Make("int [1]")));
    EXPECT_FALSE(Make("int [1]")->IsEqual(member));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TypeFromTextTest, UnknownNamesBecomeHandlesOrFail) {
    auto* handleStruct = registry.CreateUDT("HWND__", 4, kUdtStruct, 0, true);
    // "HWND" is not registered, yet it resolves to a pointer to the existing HWND__ struct, and
    // the pointer itself carries kModConst.
    vSymType* handle = Make("HWND");
    ASSERT_TRUE(handle && handle->IsPointer());
    EXPECT_EQ(handle->GetType(), handleStruct);
    EXPECT_TRUE(handle->modifiers & kModConst);

    // A name the registry cannot build is taken as a datum of the default
    // width, with a warning; its declarators still apply.
    EXPECT_EQ(Make("Mystery"), intType);
    EXPECT_TRUE(Logged("Warn:  CppName: Can't create type - Mystery"));
    EXPECT_EQ(Shape(Make("Mystery *")), "* int");
    EXPECT_EQ(Shape(Make("Mystery [3]")), "[3]int");
    // Each of the three texts with "Mystery" logs one warning, so the count is 3.
    EXPECT_EQ(Warnings().size(), 3u);
}

TEST_F(TypeFromTextTest, KeywordsCreateMissingTypes) {
    // The "struct" keyword creates the missing type with its size not yet known; asking again
    // returns that same object.
    vSymType* point = Make("struct Point");
    ASSERT_TRUE(point && point->IsUDT());
    EXPECT_EQ(static_cast<vSymTypeUDT*>(point)->udtKind, kUdtStruct);
    EXPECT_FALSE(point->HasFlag(kSymSizeKnown));
    EXPECT_EQ(Make("struct Point"), point);  // created once

    vSymType* shape = Make("class Shape const *");
    ASSERT_TRUE(shape && shape->IsPointer());
    EXPECT_EQ(static_cast<vSymTypeUDT*>(shape->GetType())->udtKind, kUdtClass);
    EXPECT_TRUE(Make("union Value")->IsUnion());

    vSymType* color = Make("enum Color");
    ASSERT_TRUE(color && color->IsEnum());
    // A newly created enum takes int as its underlying type.
    EXPECT_EQ(static_cast<vSymTypeEnum*>(color)->underlying, intType);
    // The quoted compiler name `string' becomes a special type rather than an unknown name.
    EXPECT_EQ(Make("`string'")->tag, kTagSpecialType);
}

TEST_F(TypeFromTextTest, FunctionPointers) {
    vSymType* pointer = Make("int (__stdcall*)(char *,int)");
    ASSERT_TRUE(pointer && pointer->IsPointerTo(kTagFunctionType));
    auto* function = static_cast<vSymTypeFunctionSignature*>(pointer->GetType());
    EXPECT_EQ(function->callingConvention, kCallStdcall);
    EXPECT_EQ(function->returnType, intType);
    ASSERT_EQ(function->declaredCount, 2);
    ASSERT_EQ(function->arguments.Count(), 2);
    // The arguments are unnamed in the text, so they are given names by position: arg0, arg1.
    EXPECT_EQ(function->arguments[0]->name, "arg0");
    EXPECT_EQ(function->arguments[0]->type->GetName(), "char*");
    EXPECT_EQ(function->arguments[1]->type, intType);
    // A signature built from text is marked kSymFixed.
    EXPECT_TRUE(function->HasFlag(kSymFixed));

    auto* variadic = static_cast<vSymTypeFunctionSignature*>(Make("int (__cdecl*)(char const *,...)")->GetType());
    // declaredCount counts the named argument only; the trailing "..." sets the variadic flag
    // instead.
    EXPECT_EQ(variadic->declaredCount, 1);
    EXPECT_EQ(variadic->variadic, 1u);

    auto* none = static_cast<vSymTypeFunctionSignature*>(Make("void (*)(void)")->GetType());
    // "(void)" declares no arguments, and with no convention keyword the convention is kCallNone.
    EXPECT_EQ(none->declaredCount, 0);
    EXPECT_EQ(none->callingConvention, kCallNone);

    // A pointer to a function pointer, and a function pointer argument.
    vSymType* twice = Make("int (__cdecl**)(int)");
    // The two stars give a pointer whose pointee is itself a pointer to the function.
    ASSERT_TRUE(twice && twice->IsPointerTo(kTagPointerType));
    auto* outer = static_cast<vSymTypeFunctionSignature*>(
        Make("void (__cdecl*)(int (__cdecl*)(int),int)")->GetType());
    ASSERT_EQ(outer->declaredCount, 2);
    EXPECT_TRUE(outer->arguments[0]->type->IsPointerTo(kTagFunctionType));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TypeFromTextTest, DeepNestingIsRefused) {
    std::string text = "int";
    // Two hundred nested function pointer types; the parse still returns a type and logs a
    // warning.
    for (int i = 0; i < 200; ++i) text = "int (__cdecl*)(" + text + ")";
    EXPECT_NE(Make(text), nullptr);  // must end, with a warning, without exhausting the stack
    EXPECT_TRUE(Logged("Can't create type"));
}

TEST_F(TypeFromTextTest, VirtualTableTypeRegistersItsClass) {
    vFunction function(0x401000, 0x401010);
    gCurrentFunction = &function;
    record.address = 0x405000;
    record.kind = 0;
    record.name = "Shape::`vftable'";
    record.className = "Shape";
    // A vftable name builds a special type, and as a side effect registers the class Shape, which
    // the registry did not have before.
    vSymType* table = Make(record.name);
    ASSERT_TRUE(table && table->IsSpecial());
    EXPECT_EQ(static_cast<vSymTypeSpecial*>(table)->specialKind, 2u);

    auto* shape = static_cast<vSymTypeUDT*>(registry.FindType(kTagUDT, "Shape"));
    ASSERT_NE(shape, nullptr);
    // typeCreated is 1 because Shape had to be created; this is the only place it is set in this
    // test.
    EXPECT_EQ(record.typeCreated, 1);
    // The table's address is recorded at offset 0 of the class.
    EXPECT_EQ(shape->GetVTableAt(0), 0x405000u);
    EXPECT_NE(shape->VTableShape(), nullptr);
    ASSERT_EQ(function.problems.Count(), 1);
    // The new class has no members, so one empty-type problem naming it is reported, but the
    // function is not marked failed.
    EXPECT_EQ(function.problems[0].kind, kProblemEmptyType);
    EXPECT_EQ(function.problems[0].name, "Shape");
    EXPECT_FALSE(function.failed);

    // The table of a base: recorded at the base's offset in the class.
    auto* printable = registry.CreateUDT("Printable", 4, kUdtClass, 0, true);
    auto* badge = registry.CreateUDT("Badge", 24, kUdtClass, 0, true);
    badge->AddBaseClass(shape, kAccessPublic, 0);
    // Printable is placed at offset 16 of Badge; that offset is where its table must be recorded.
    badge->AddBaseClass(printable, kAccessPublic, 16);
    CppName forBase;
    forBase.address = 0x405100;
    forBase.name = "Badge::`vftable'{for `Printable'}";
    forBase.className = "Badge";
    forBase.vftableForBase = 1;
    // With vftableForBase set, the same special table object comes back, and the address 0x405100
    // goes to the base's offset of 16, not to offset 0.
    EXPECT_EQ(forBase.CreateTypeFromText(forBase.name), table);
    EXPECT_EQ(badge->GetVTableAt(16), 0x405100u);
    // Badge already existed, so no class is created here and typeCreated stays 0.
    EXPECT_EQ(forBase.typeCreated, 0);
    gCurrentFunction = nullptr;
}

TEST_F(TypeFromTextTest, DefaultTypesBySize) {
    EXPECT_EQ(DefaultTypeForSize(1), charType);
    ASSERT_NE(DefaultTypeForSize(2), nullptr);  // registered with the standard types, not by hand
    EXPECT_EQ(DefaultTypeForSize(2)->GetName(), "word");
    EXPECT_EQ(DefaultTypeForSize(2)->GetSize(), 2u);
    EXPECT_EQ(DefaultTypeForSize(4), intType);
    // Sizes that have no default type give null and log a warning, as for 3 bytes.
    EXPECT_EQ(DefaultTypeForSize(3), nullptr);
    EXPECT_TRUE(Logged("Warn:  CppName: Can't create default type for size 3"));
}

}  // namespace
