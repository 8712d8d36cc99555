// The decorated symbol under which the compiler emits a class's
// virtual-function table ("??_7Klass@@6B@", or "??_7Klass@@6BBase@@@" for the
// table of a base subobject), and the table's address by that symbol.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vtables {

// What a type name used as a template argument stands for.
struct TypeCode {
    enum Kind { kUnknown, kBasic, kRecord } kind = kUnknown;
    // kBasic: the whole code ("H"); kRecord: the record letter ("V" class,
    // "U" struct, "T" union), followed by the decorated name.
    std::string code;
};
using TypeLookup = std::function<TypeCode(const std::string& name)>;

// Names longer than this, or nested deeper, give no symbol.
constexpr size_t kMaxClassNameLength = 1024;
constexpr int kMaxTemplateDepth = 16;

// The table symbol of `className` (a C++ name, possibly qualified and with
// template arguments); with `baseName` the table of that base's subobject.
// Type names inside template arguments are decorated with `lookup`, then by
// the built-in names of the basic types; an unknown name is taken as a class.
// Empty when a name cannot be decorated (unbalanced brackets, too long).
std::string VTableSymbolName(const std::string& className, const std::string& baseName, const TypeLookup& lookup);

// The decoration the symbol registry gives a type name.
TypeCode RegistryTypeCode(const std::string& name);

}  // namespace vtables

// The address of the table symbol of `className` (and `baseName`) in the
// analysed program, -1 when the host knows no such name.
uint32_t VTableAddress(const std::string& className, const std::string& baseName);
