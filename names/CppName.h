// The name-and-prototype record of one function or global datum of the
// analysed program, and the process-wide caches that hold these records.
//
// A record keeps the name the host gives the address, the declaration text it
// was described by, the C++ name split into class and member, flags about
// where the text came from, and the registry symbol that stands for the
// entity. Records are built once per address (or per name) and cached.
#pragma once

#include <cstdint>
#include <string>

class vSymType;
class vSymTypeFunctionSignature;
class vSymTypeUDT;

// Argument passing codes of the signature queries.
enum CppPassing : int {
    kPassNone = 0,  // no argument or no type
    kPassValue = 1,
    kPassPointer = 2,
    kPassReference = 3,
};

// A size argument that gives no size.
constexpr uint32_t kCppNoSize = 0xFFFFFFFFu;

struct CppName {
    CppName() = default;
    ~CppName();
    CppName(const CppName&) = delete;
    CppName& operator=(const CppName&) = delete;

    uint32_t address = 0xFFFFFFFFu;  // -1 for a record that only carries a name
    int32_t kind = 0;                // 1 function, 0 datum
    vSymType* symbol = nullptr;      // not owned
    std::string hostName;
    std::string declaration;
    std::string name;       // qualified with its class by "::"
    std::string className;  // empty for free functions and data
    int32_t isMember = 0;
    int32_t hasPrototype = 0;
    int32_t fullDeclaration = 0;
    int32_t isImport = 0;
    int32_t isRealConstant = 0;
    int32_t isVariadic = 0;
    int32_t reserved = 0;  // the argument words the call tracer observed
    int32_t typeCreated = 0;
    int32_t newUdtPending = 0;
    void* initializers = nullptr;  // member initialisers of a constructor (owned phrase list)
    vSymType* nextData = nullptr;  // not owned
    int32_t vftableForBase = 0;

    // --- name queries ---
    // The part of `name` after `className` and "::".
    std::string UnqualifiedName() const;
    // A member whose unqualified name begins with "~".
    bool IsDestructor() const;
    // A member whose unqualified name is the last component of its class name.
    bool IsConstructor() const;
    // A function of the standard library: its name begins with "std::"
    // (a member of a std class or a function of the namespace).
    bool IsInStandardLibrary() const;
    // Not printed as an entity of its own: "__LINE__", RTTI descriptors,
    // compiler-made `...' functions, members of the standard library.
    bool IsHidden() const;
    // A member function, or a function that is not a dynamic initialiser ("$E...").
    bool IsOrdinaryFunction() const;
    // What the class named `className` says about the method; false when the class is unknown.
    bool IsVirtual() const;
    bool IsStatic() const;
    // The stack-size suffix of an undecorated standard-call host name
    // ("_f@8") in 4-byte words; -1 without one.
    int StackArgumentWords() const;
    // The class named `className`, created (class kind) when missing. A
    // given size is taken by a new class and by one whose size is unknown.
    vSymTypeUDT* ClassType(uint32_t size = kCppNoSize) const;

    // --- reading declaration text ---
    // Splits `declaration` into `name` (and the class part); done once when
    // the record is built.
    void SplitDeclaration();
    // `className` and `isMember` from `name`; a qualifier that is not a
    // class (a namespace) leaves them empty unless `member` says the entity
    // is a member.
    void SplitClassName(bool member = false);
    bool QualifierIsClass(const std::string& qualifier) const;
    // The registry type a type text names, created when missing; null (with
    // a warning) when it cannot be made.
    vSymType* CreateTypeFromText(const std::string& text);
    // Gives the record's symbol the type, creating the symbol (address 0)
    // when the record has none.
    void SetTypeWithSymbol(vSymType* type);

    // --- signature ---
    // The function type that describes the record: the function's type (a
    // function without one receives a new one), the pointee of a function
    // pointer datum, the function pointer at the record's address inside a
    // structure or array datum. With `withPath` the member path ("." name,
    // "[" index "]") is appended to `name`. Null when there is none.
    vSymTypeFunctionSignature* Signature(bool withPath = false);
    // -1 when the count is unknown or there is no signature.
    int ArgumentCount();
    // "arg" + i for an index beyond the count.
    std::string ArgumentName(int i);
    void SetArgumentName(int i, const std::string& argumentName);
    // Names from i on move one place towards the end; the last one is dropped.
    void InsertArgumentName(int i, const std::string& argumentName);
    // Index -1 is the return value. -1 without size.
    int ArgumentSize(int i);
    vSymType* ArgumentType(int i);
    void SetArgumentType(int i, vSymType* type);
    int ArgumentFixed(int i);
    // The datum's own type for a datum, else the signature's return type.
    vSymType* ReturnType();
    // CppPassing of argument i, or of the return value for -1.
    int PassingCode(int i);
    // From index i: the name of the first argument that fits a register
    // (size below 5, not float), leaving i on it; i -1 and "" when none.
    std::string NextRegisterArgument(int& i);
    // 1 when the function returns a value, 0 when it returns void, -1 unknown.
    int HasReturnValue();
    // CodeView code (0 cdecl, 4 fastcall, 7 stdcall, 11 thiscall), -1 none.
    int CallingConvention(bool preferSignature);
    // Position of the calling-convention keyword in `declaration`, or -1.
    int CallingConventionPosition() const;

    // The prototype line that heads a decompiled function.
    std::string PrototypeText();
};

// --- the caches ---

// The record of an address, from the address cache or built. `kind` is 1 for
// a function and 0 for a datum; `keepImportName` leaves an "__imp_" prefix of
// the host name in place. Null when none can be given now.
CppName* GetCppName(uint32_t address, int kind, int keepImportName);
// The cached record of an address, never built.
CppName* FindCppName(uint32_t address);
// The record of a name without address (a virtual method known by its
// qualified name), from the name cache or made; `type`, when given, becomes
// the type of its symbol.
CppName* GetCppNameByName(const std::string& name, int kind, vSymType* type);
// Takes a record out of the caches. It stays valid until the caches are cleared.
void RemoveCppName(CppName* record);
// Installs the comparison routines of the two caches (driver set-up).
void InitCppNameCaches();
// Empties both caches, destroying their records (on every debug-information load).
void ClearCppNameCaches();

// --- argument helpers of the call tracer and the call compiler ---

// Replaces the signature's arguments by n "int" arguments "arg0".."arg<n-1>".
void ResetArguments(CppName* record, int n);
// Makes the return type "int".
void SetReturnInt(CppName* record);
// Argument i (below the count) takes the default type for the byte size.
void DefaultArgumentType(CppName* record, int i, int size);
// A fixed pointer to the function type a text such as
// "int (__stdcall *)(char *, int)" describes.
vSymType* FunctionTypeFromText(CppName* record, const std::string& text);

// The registry type "char", "word" or "int" for a size of 1, 2 or 4; null
// with a warning for any other size.
vSymType* DefaultTypeForSize(int size);

// The constant size argument of the most recent "operator new" call that the
// call compiler met (0 when none): the size of a class whose constructor is
// being described.
extern uint32_t newObjectSize;

// The text and the release of the `initializers` phrase list, installed by
// the subsystem that builds the list. Without them the list prints nothing
// and is not released.
using CppInitializerText = std::string (*)(const void* initializers);
using CppInitializerRelease = void (*)(void* initializers);
void SetCppInitializerHandlers(CppInitializerText text, CppInitializerRelease release);
