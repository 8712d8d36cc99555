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

struct CppName {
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
    int32_t reserved = 0;
    int32_t typeCreated = 0;
    int32_t newUdtPending = 0;
    void* initializers = nullptr;  // member initialisers of a constructor (owned phrase list)
    vSymType* nextData = nullptr;  // not owned
    int32_t vftableForBase = 0;

    // The part of `name` after `className` and "::".
    std::string UnqualifiedName() const;
    // A member function whose name begins with "std::".
    bool IsInStandardLibrary() const;
    // The prototype line that heads a decompiled function.
    std::string PrototypeText();
};

// The record of an address, from the address cache or built. `kind` is 1 for
// a function and 0 for a datum; `keepImportName` leaves an "__imp_" prefix of
// the host name in place. Null when none can be given now.
CppName* GetCppName(uint32_t address, int kind, int keepImportName);
// The cached record of an address, never built.
CppName* FindCppName(uint32_t address);
// Installs the comparison routines of the two caches (driver set-up).
void InitCppNameCaches();
// Empties both caches, destroying their records (on every debug-information load).
void ClearCppNameCaches();
