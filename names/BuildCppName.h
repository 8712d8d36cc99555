// Building the record of an address from every text source, in the order of
// belief: the debug symbol when its type says everything, the host's
// (decorated) name with its demangler and the system undecorator, the debug
// symbol's decorated name, the host's type printer, the demangled name with
// the fixed declarations of the runtime helpers, and the host name itself.
#pragma once

#include <cstdint>
#include <memory>

#include "names/CppName.h"

namespace names {

// A new record for the address; its symbol is found or created in the
// registry and typed from the declaration. Not cached.
std::unique_ptr<CppName> BuildCppName(uint32_t address, int kind, int keepImportName);

// The fixed declaration of a runtime helper named by the demangled text;
// false when the text names none.
bool ApplyRuntimeHelper(CppName& record, const std::string& demangled);

}  // namespace names
