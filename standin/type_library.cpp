/*
 * Maps an import slot's name to a C prototype from a fixed table of eighteen C runtime and system
 * functions. ImportPrototype strips the slot prefix and tries the rest first as written, then as
 * Undecorated gives it, answering the first table entry that matches.
 */
#include "standin/type_library.h"

#include <array>
#include <string_view>

namespace host {
namespace {

struct LibraryEntry {
    std::string_view name;
    std::string_view prototype;
};

// Entries are searched in order with exact, case-sensitive comparison; the names carry no
// decoration, so decorated slot names match only after Undecorated.
constexpr std::array<LibraryEntry, 18> kLibrary = {{
    {"printf", "int __cdecl printf(const char *format, ...)"},
    {"puts", "int __cdecl puts(const char *text)"},
    {"putchar", "int __cdecl putchar(int c)"},
    {"malloc", "void *__cdecl malloc(unsigned int size)"},
    {"free", "void __cdecl free(void *block)"},
    {"memcpy", "void *__cdecl memcpy(void *dst, const void *src, unsigned int count)"},
    {"memset", "void *__cdecl memset(void *dst, int value, unsigned int count)"},
    {"memcmp", "int __cdecl memcmp(const void *buf1, const void *buf2, unsigned int count)"},
    {"strlen", "unsigned int __cdecl strlen(const char *text)"},
    {"strcmp", "int __cdecl strcmp(const char *str1, const char *str2)"},
    {"strcpy", "char *__cdecl strcpy(char *dst, const char *src)"},
    {"exit", "void __cdecl exit(int code)"},
    {"GetStdHandle", "void *__stdcall GetStdHandle(unsigned long handle)"},
    {"WriteFile",
     "int __stdcall WriteFile(void *file, const void *buffer, unsigned long bytes, unsigned long *written, "
     "void *overlapped)"},
    {"ExitProcess", "void __stdcall ExitProcess(unsigned int code)"},
    {"RaiseException",
     "void __stdcall RaiseException(unsigned long code, unsigned long flags, unsigned long count, "
     "const unsigned long *arguments)"},
    {"GetLastError", "unsigned long __stdcall GetLastError()"},
    {"Sleep", "void __stdcall Sleep(unsigned long milliseconds)"},
}};

// The imported name without the C decoration: one leading '_' and, for
// __stdcall, the "@" and the argument bytes after it.
std::string_view Undecorated(std::string_view name) {
    if (!name.empty() && name.front() == '_') name.remove_prefix(1);
    // Only a last '@' followed by one or more digits is taken as the argument-bytes suffix:
    // "GetStdHandle@4" becomes "GetStdHandle", while a name ending in '@' or with letters after it
    // keeps it.
    size_t at = name.rfind('@');
    if (at != std::string_view::npos && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string_view::npos)
        name = name.substr(0, at);
    return name;
}

}  // namespace

std::string ImportPrototype(const std::string& slotName) {
    constexpr std::string_view kImport = "__imp_";
    std::string_view name = slotName;
    // Slots without the prefix have no prototype. For "__imp__printf" the rest is "_printf", which
    // fails as written and matches "printf" once undecorated.
    if (name.substr(0, kImport.size()) != kImport) return {};
    name.remove_prefix(kImport.size());
    for (std::string_view candidate : {name, Undecorated(name)}) {
        for (const LibraryEntry& entry : kLibrary) {
            if (entry.name == candidate) return std::string(entry.prototype);
        }
    }
    return {};
}

}  // namespace host
