// Names of the host's database.
//
// Every address has at most one name, the one `get_name` answers. The
// analysis gives them in this order of precedence: the program database's
// public names as the linker wrote them (decorated), its procedure names,
// "__imp_" + the imported name for an import slot, export names, and
// "sub_" + the address in upper-case hexadecimal for a function start still
// unnamed. `get_name_ea` finds an address by any of these names, also by a
// name that lost its address's place to a name of higher precedence (two
// functions folded to one address keep both names findable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The name of ea into `buffer` (cut to `bufferSize` - 1 characters); answers
// `buffer`, or null (and an empty buffer) when ea has no name. `from` is the
// address of the reference, accepted for the host's signature.
char* get_name(uint32_t from, uint32_t ea, char* buffer, size_t bufferSize);
// The same as a string, empty when ea has none.
std::string GetName(uint32_t ea);

// The address of a name, or BADADDR. `from` is accepted for the signature.
uint32_t get_name_ea(uint32_t from, const char* name);

// Gives ea the name (replacing its name); an empty name removes the name of
// ea. False when the name is already the name of another address, or
// contains a character that no name may hold (blank, control characters).
// `flags` is accepted for the host's signature.
bool set_name(uint32_t ea, const char* name, int flags);

// The demangled declaration of ea's name into
// `buffer`; answers its length, or -1 (and an empty buffer) when ea has no
// name. The inhibitor word and the form are the host's demangling settings;
// the stand-in always gives the full declaration.
long get_demangled_name(uint32_t from, uint32_t ea, char* buffer, size_t bufferSize, uint32_t inhibitor, int form,
                        int flags);

// The host's prototype or type text of ea. The stand-in host's type library
// knows the prototypes of a few runtime and system functions, given for the
// import slots that import them; for anything else the answer is false with
// an empty buffer.
bool print_type(uint32_t ea, char* buffer, size_t bufferSize, int flags);

}  // namespace host
