// The stand-in host's type library: the prototypes of the C runtime and
// system functions that programs import, as a disassembler's type library
// gives them for an import slot.
#pragma once

#include <string>

namespace host {

// The prototype of the function an import slot named `slotName` imports
// ("__imp_" + the imported name, C-decorated or not: "__imp__printf",
// "__imp__GetStdHandle@4", "__imp_strlen"); empty when the library does not
// know it.
std::string ImportPrototype(const std::string& slotName);

}  // namespace host
