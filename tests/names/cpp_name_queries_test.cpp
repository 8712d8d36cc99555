// Questions about a record: name queries, calling conventions, the signature
// queries and the prototype line.
#include <gtest/gtest.h>

#include "tests/names/NamesTestSupport.h"

namespace {

// Fixture on the shared names test base; its two helpers attach function symbols to records so
// that the argument queries read the symbol's type.
class CppNameQueriesTest : public namestest::NamesTest {
protected:
    // A record for a function symbol of the given type.
    std::unique_ptr<CppName> WithSignature(const std::string& name, vSymTypeFunctionSignature* type) {
        // The "(void)" text only gives the record a prototype; ArgumentQueries gets six arguments
        // from the attached type, so the symbol's type wins over the argument list in the text.
        auto record = Split(name + "(void)", 1);
        // Every record made here gets a function symbol at 0x401000 that is 16 long.
        record->symbol = registry.CreateFunction(registry.compiland(), name, 0x401000, 16, type, true, true);
        return record;
    }
    vSymTypeFunctionSignature* Signature(std::initializer_list<vSymType*> arguments) {
        // Each signature is cdecl and returns int, and its argument count is fixed from the list
        // up front.
        auto* type = registry.CreateFunctionType(kCallCdecl, static_cast<int32_t>(arguments.size()), true, true);
        type->SetType(intType);
        int i = 0;
        // The post-increment makes the first name "arg0", matching the default names the prototype
        // queries print for unnamed arguments.
        for (vSymType* argument : arguments) type->AddArgument(argument, "arg" + std::to_string(i++), true);
        return type;
    }
};

// Each case pairs a declaration with its convention code and the offset where the keyword starts.
// In "public: int __thiscall A::f(int)", "public: " is 8 characters and "int " 4 more, giving 12.
// In the returned-pointer case, "int (" is 5, "__stdcall" 9 more and " * " 3 more, giving 17 for
// __cdecl.
TEST_F(CppNameQueriesTest, CallingConventionFromTheDeclaration) {
    struct Case {
        const char* declaration;
        int code;
        int position;
    } cases[] = {
        {"public: int __thiscall A::f(int)", kCallThiscall, 12},
        {"int __fastcall f(int,int)", kCallFastcall, 4},
        {"int __cdecl f(int (__stdcall*)(int))", kCallCdecl, 4},
        {"int __stdcall f(int)", kCallStdcall, 4},
        // The convention right before the name, not the returned pointer's.
        {"int (__stdcall * __cdecl f(int))(int)", kCallCdecl, 17},
        {"void (__cdecl * __fastcall g(void (__cdecl *)(void)))(void)", kCallFastcall, 16},
        {"int (* __stdcall h(int))[4]", kCallStdcall, 7},
    };
    for (const Case& c : cases) {
        // Tags each failure with the declaration that caused it.
        SCOPED_TRACE(c.declaration);
        auto record = Split(c.declaration, 1);
        EXPECT_EQ(record->CallingConvention(false), c.code);
        EXPECT_EQ(record->CallingConventionPosition(), c.position);
    }
    // None of the declarations that carry a keyword may log a warning.
    EXPECT_TRUE(Warnings().empty());

    // A prototype with no convention keyword gives -1 for both queries and logs the warning
    // checked next.
    auto none = Split("int f(int)", 1);
    EXPECT_EQ(none->CallingConvention(false), -1);
    EXPECT_EQ(none->CallingConventionPosition(), -1);
    EXPECT_TRUE(Logged("Warn:  CppName: int f - unknown type calling convention!"));
    // With isVariadic set, the same keyword-less record answers kCallStdcall instead of -1.
    none->isVariadic = 1;
    EXPECT_EQ(none->CallingConvention(false), kCallStdcall);

    auto plain = Split("printf", 1);
    EXPECT_EQ(plain->CallingConvention(false), -1);  // no prototype: no warning
    EXPECT_EQ(plain->CallingConventionPosition(), -1);
}

// Only a host name that ends in '@' and digits gives an answer, the number divided by four: "@8"
// gives 2, "@4" 1 and "@0" 0. A decorated name, a name with nothing after its '@', and an empty
// name give -1.
TEST_F(CppNameQueriesTest, StackArgumentWordsOfUndecoratedNames) {
    const std::pair<const char*, int> cases[] = {
        {"_AddStdcall@8", 2}, {"__CxxThrowException@8", 2}, {"_f@0", 0}, {"_Exit@4", 1},
        {"?f@@YGXH@Z", -1},   {"_printf", -1},              {"_f@", -1}, {"", -1},
    };
    for (const auto& [hostName, words] : cases) {
        // A bare record with only hostName set, so the query needs neither a declaration nor a
        // symbol.
        CppName record;
        record.hostName = hostName;
        EXPECT_EQ(record.StackArgumentWords(), words) << hostName;
    }
}

TEST_F(CppNameQueriesTest, NameQueries) {
    // The class part and the name part both carry the template argument, and they still match as a
    // constructor.
    auto constructor = Split("public: __thiscall Box<int>::Box<int>(void)", 1);
    EXPECT_TRUE(constructor->IsConstructor());
    EXPECT_FALSE(constructor->IsDestructor());
    auto nested = Split("public: __thiscall Outer::Inner::Inner(void)", 1);
    EXPECT_TRUE(nested->IsConstructor());
    // UnqualifiedName keeps only the part after the last "::", so both levels of qualifier are
    // dropped.
    EXPECT_EQ(nested->UnqualifiedName(), "Inner");
    auto destructor = Split("public: virtual __thiscall Shape::~Shape(void)", 1);
    EXPECT_TRUE(destructor->IsDestructor());
    EXPECT_FALSE(Split("void __cdecl ~free(void)", 1)->IsDestructor());  // not a member

    // Members under "std::" count as standard library and as hidden.
    EXPECT_TRUE(Split("public: void __thiscall std::string::clear(void)", 1)->IsInStandardLibrary());
    EXPECT_TRUE(Split("public: void __thiscall std::string::clear(void)", 1)->IsHidden());
    // A name that only begins with "std" does not count: "stdx::" is not hidden.
    EXPECT_FALSE(Split("int __cdecl stdx::f(void)", 1)->IsHidden());
    // Backquoted special names such as the scalar deleting destructor count as hidden.
    EXPECT_TRUE(Split("public: virtual void * __thiscall Shape::`scalar deleting destructor'(unsigned int)", 1)
                    ->IsHidden());
    // The same "__LINE__" text is hidden when read as data (kind 0) but not when read as a
    // function (kind 1).
    EXPECT_TRUE(Split("short __LINE__", 0)->IsHidden());
    EXPECT_FALSE(Split("short __LINE__", 1)->IsHidden());

    auto descriptor = Split("class Shape `RTTI Type Descriptor'", 0);
    // The record counts as hidden once a data symbol typed with the special `RTTI Type Descriptor'
    // type is attached at 0x405000.
    descriptor->symbol = registry.CreateGlobalData(registry.compiland(), "d", 0, 0x405000,
                                                   registry.CreateSpecial("`RTTI Type Descriptor'", 3), true);
    EXPECT_TRUE(descriptor->IsHidden());

    // A function whose name starts with '$' is not ordinary while a plain cdecl function is, and a
    // data record is not.
    EXPECT_FALSE(Split("void __cdecl $E12(void)", 1)->IsOrdinaryFunction());
    EXPECT_TRUE(Split("void __cdecl f(void)", 1)->IsOrdinaryFunction());
    EXPECT_FALSE(Split("int g", 0)->IsOrdinaryFunction());
}

TEST_F(CppNameQueriesTest, VirtualAndStaticAskTheClass) {
    // Shape is registered with one introducing virtual method and one static method, for the two
    // records to look up by class and name.
    auto* shape = registry.CreateUDT("Shape", 8, kUdtClass, 0, true);
    shape->AddMethod("Area", Signature({}), kMethodIntroVirtual, kAccessPublic, 4, true);
    shape->AddMethod("Count", Signature({}), kMethodStatic, kAccessPublic, -4, true);
    auto area = Split("public: virtual int __thiscall Shape::Area(void)const ", 1);
    auto count = Split("public: static int __cdecl Shape::Count(void)", 1);
    // No class named Nowhere is registered, so both queries below answer false.
    auto unknown = Split("public: int __thiscall Nowhere::Area(void)", 1);
    EXPECT_TRUE(area->IsVirtual());
    EXPECT_FALSE(area->IsStatic());
    EXPECT_TRUE(count->IsStatic());
    EXPECT_FALSE(count->IsVirtual());
    EXPECT_FALSE(unknown->IsVirtual());
    EXPECT_FALSE(unknown->IsStatic());
}

TEST_F(CppNameQueriesTest, ArgumentQueries) {
    // The callback is a pointer to a function taking one int, and it is passed as a pointer.
    auto* callback = registry.CreatePointer(Signature({intType}), true);
    // The flag argument 1u << 5 makes this pointer a reference: PassingCode(3) gives
    // kPassReference and the prototype prints "double&".
    auto* reference = registry.CreatePointer(doubleType, true, 1u << 5);
    // Argument indexes: 0 char, 1 double, 2 callback, 3 reference, 4 float, 5 int.
    auto record = WithSignature("f", Signature({charType, doubleType, callback, reference, floatType, intType}));
    EXPECT_EQ(record->ArgumentCount(), 6);
    EXPECT_EQ(record->ArgumentSize(1), 8);
    // Index 6 is one past the last argument and gives -1, while index -1 asks about the return
    // value, the four-byte int; index 9 below likewise gives nullptr and -1 gives intType.
    EXPECT_EQ(record->ArgumentSize(6), -1);
    EXPECT_EQ(record->ArgumentSize(-1), 4);
    EXPECT_EQ(record->ArgumentType(0), charType);
    EXPECT_EQ(record->ArgumentType(9), nullptr);
    EXPECT_EQ(record->ArgumentType(-1), intType);
    EXPECT_EQ(record->ArgumentFixed(0), 1);
    EXPECT_EQ(record->ArgumentFixed(7), 0);
    EXPECT_EQ(record->PassingCode(0), kPassValue);
    EXPECT_EQ(record->PassingCode(2), kPassPointer);
    EXPECT_EQ(record->PassingCode(3), kPassReference);
    EXPECT_EQ(record->PassingCode(8), kPassNone);
    EXPECT_EQ(record->HasReturnValue(), 1);

    // Register-sized arguments: char, the callback, the reference; the float and double are passed over.
    int i = 0;
    // NextRegisterArgument starts at index i, returns the name of the first register-sized
    // argument at or after it and moves i to that index. When none is left, it returns "" and sets
    // i to -1. From i = 1 the double arg1 is skipped and i becomes 2.
    EXPECT_EQ(record->NextRegisterArgument(i), "arg0");
    EXPECT_EQ(i, 0);
    i = 1;
    EXPECT_EQ(record->NextRegisterArgument(i), "arg2");
    EXPECT_EQ(i, 2);
    i = 4;
    EXPECT_EQ(record->NextRegisterArgument(i), "arg5");
    i = 6;
    EXPECT_EQ(record->NextRegisterArgument(i), "");
    EXPECT_EQ(i, -1);

    // SetArgumentName replaces one name. InsertArgumentName shifts the names from index 1 up by
    // one while the types and the count of six stay, so "x" now names the double.
    record->SetArgumentName(0, "c");
    record->InsertArgumentName(1, "x");
    EXPECT_EQ(record->ArgumentName(0), "c");
    EXPECT_EQ(record->ArgumentName(1), "x");
    EXPECT_EQ(record->ArgumentName(2), "arg1");
    EXPECT_EQ(record->ArgumentName(5), "arg4");  // arg5 dropped off the end
    // Past the argument count, and even for a negative index, the name is built from the index
    // itself.
    EXPECT_EQ(record->ArgumentName(6), "arg6");
    EXPECT_EQ(record->ArgumentName(-3), "arg-3");

    // The function-pointer argument carries its name inside the declarator, as "(__cdecl *arg1)".
    EXPECT_EQ(record->PrototypeText(), "int f(char c, double x, int (__cdecl *arg1)(int), double& arg2, float arg3, int arg4)");

    // Called with 2 as its last value, DefaultArgumentType gives argument 5 the type named "word".
    DefaultArgumentType(record.get(), 5, 2);
    EXPECT_EQ(record->ArgumentType(5)->GetName(), "word");
    DefaultArgumentType(record.get(), 6, 2);  // beyond the count: nothing
    // ResetArguments replaces the whole list with two int arguments under default names.
    ResetArguments(record.get(), 2);
    EXPECT_EQ(record->PrototypeText(), "int f(int arg0, int arg1)");
    // Setting index -1 to void changes the return type, so HasReturnValue drops to 0.
    record->SetArgumentType(-1, voidType);
    EXPECT_EQ(record->HasReturnValue(), 0);
    SetReturnInt(record.get());
    EXPECT_EQ(record->ReturnType(), intType);
}

TEST_F(CppNameQueriesTest, FunctionWithoutTypeGetsOneFromItsConvention) {
    auto record = Split("int __stdcall g(int)", 1);
    // The function symbol has no type (nullptr), so Signature builds one from the __stdcall in the
    // declaration.
    record->symbol = registry.CreateFunction(registry.compiland(), "g", 0x401000, 16, nullptr, false, false);
    vSymTypeFunctionSignature* signature = record->Signature();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->callingConvention, kCallStdcall);
    // The built signature holds only its convention: the argument count and the return value stay
    // unknown, both -1.
    EXPECT_EQ(record->ArgumentCount(), -1);
    EXPECT_EQ(record->HasReturnValue(), -1);
    // A second call returns the same object instead of building another.
    EXPECT_EQ(record->Signature(), signature);
}

TEST_F(CppNameQueriesTest, PrototypeLines) {
    // A constructor's line has no return type.
    auto constructor = WithSignature("Point::Point", Signature({intType, intType}));
    EXPECT_EQ(constructor->PrototypeText(), "Point::Point(int arg0, int arg1)");

    auto variadic = WithSignature("v", Signature({}));
    variadic->isVariadic = 1;
    // With no fixed arguments, a variadic signature prints only "...".
    EXPECT_EQ(variadic->PrototypeText(), "int v(...)");

    auto printed = Split("int __cdecl p(int count)", 1);
    // fullDeclaration makes the line the declaration text itself, keeping the convention and the
    // parameter name written there.
    printed->fullDeclaration = 1;
    EXPECT_EQ(printed->PrototypeText(), "int __cdecl p(int count)");

    auto nameOnly = Split("_printf", 1);
    // Without an argument list the line is the bare host name plus "()"; the count of one below
    // covers every warning logged in this test.
    EXPECT_EQ(nameOnly->PrototypeText(), "_printf()");
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(CppNameQueriesTest, ConstructorPrototypeEndsWithItsInitializers) {
    // The first handler turns the opaque list pointer into text; the second handler is null.
    SetCppInitializerHandlers([](const void* list) { return std::string(static_cast<const char*>(list)); },
                              nullptr);
    // Static so the pointer stored on the record stays valid.
    static char list[] = "x(arg0), y(arg1)";
    auto constructor = WithSignature("Point::Point", Signature({intType, intType}));
    constructor->initializers = list;
    // The initializer text follows the argument list after " : ".
    EXPECT_EQ(constructor->PrototypeText(), "Point::Point(int arg0, int arg1) : x(arg0), y(arg1)");
    // The handlers are set globally, so the list and both handlers are cleared for the tests that
    // follow.
    constructor->initializers = nullptr;
    SetCppInitializerHandlers(nullptr, nullptr);
}

TEST_F(CppNameQueriesTest, ClassTypeIsCreatedOrCompleted) {
    // No class named "Fresh" is registered, so ClassType makes one of kind kUdtClass whose size is
    // unknown.
    auto method = Split("public: int __thiscall Fresh::f(void)", 1);
    vSymTypeUDT* fresh = method->ClassType();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->udtKind, kUdtClass);
    EXPECT_FALSE(fresh->HasFlag(kSymSizeKnown));
    // A size passed later fills in the same type and marks it known; a second, different size does
    // not replace a known one.
    EXPECT_EQ(method->ClassType(24), fresh);
    EXPECT_EQ(fresh->size, 24u);
    EXPECT_TRUE(fresh->HasFlag(kSymSizeKnown));
    EXPECT_EQ(method->ClassType(32)->size, 24u);  // a known size stays
    // A non-member has no class part and gets no type.
    EXPECT_EQ(Split("int __cdecl f(void)", 1)->ClassType(), nullptr);
}

}  // namespace
