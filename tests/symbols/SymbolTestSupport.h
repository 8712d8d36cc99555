// Shared helpers of the symbol-model tests: a registry with the common basic
// types and capture of what a file-writing call writes.
#pragma once

#include <cstdio>
#include <string>

#include "symbols/vMsSymType.h"

namespace symtest {

// Runs `write(file)` on an in-memory file and answers the text written.
template <typename Write>
std::string Capture(Write write) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

struct Types {
    explicit Types(vMsSymType& r)
        : voidType(r.CreateBasic(kBasicVoid, "void", 0)),
          charType(r.CreateBasic(kBasicChar, "char", 1)),
          shortType(r.CreateBasic(kBasicShort, "short", 2)),
          ushortType(r.CreateBasic(kBasicUShort, "unsigned short", 2)),
          intType(r.CreateBasic(kBasicInt, "int", 4)),
          uintType(r.CreateBasic(kBasicUInt, "unsigned int", 4)),
          floatType(r.CreateBasic(kBasicFloat, "float", 4)),
          doubleType(r.CreateBasic(kBasicDouble, "double", 8)) {}

    vSymTypeBasic* voidType;
    vSymTypeBasic* charType;
    vSymTypeBasic* shortType;
    vSymTypeBasic* ushortType;
    vSymTypeBasic* intType;
    vSymTypeBasic* uintType;
    vSymTypeBasic* floatType;
    vSymTypeBasic* doubleType;
};

// Names of a UDT's members in list order, joined by blanks ("-" for unnamed).
inline std::string MemberNames(const vSymTypeUDT* udt) {
    std::string names;
    for (const vSymTypeData* m : udt->members) names += (names.empty() ? "" : " ") + (m->name.empty() ? "-" : m->name);
    return names;
}

}  // namespace symtest
