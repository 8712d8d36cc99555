// Calls through a slot of a virtual-function table: the table of a class's
// subobject, found where the class recorded it or by its decorated symbol,
// and the override in a derived class for a pure virtual slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Array.h"

class vSymTypeUDT;

namespace vtables {

// Names of the base classes whose subobjects start at `byteOffset` inside
// `udt`, the direct base first (a class, its base at the same place, and so
// on). The walk visits each class once.
std::vector<std::string> BaseNamesAt(const vSymTypeUDT& udt, uint32_t byteOffset);

// The table of the subobject at `byteOffset` of `udt`: the address the class
// recorded, else the first of `names` (base names, "" for the class's own
// table) whose table symbol the host knows, then recorded. -1 when none.
uint32_t SubobjectTable(vSymTypeUDT& udt, uint32_t byteOffset, const std::vector<std::string>& names);

}  // namespace vtables

// The override of the slot at `slotOffset` in the tables of the classes
// derived from `udt` (its subobject at `subobject` holds the table),
// starting at `*cursor` in the derived-class list: the first slot entry,
// followed through jump thunks, that the host names, that is no
// "_purecall" and is not in `tried`. `*cursor` moves past the class that gave
// it; `*isCode` tells whether it lies in the code. -1 when none is left.
uint32_t FindOverride(int* cursor, uint32_t subobject, vSymTypeUDT& udt, int32_t slotOffset, int32_t* isCode,
                      const Array<uint32_t>& tried);

// The host's name of an address, empty when it has none.
std::string HostName(uint32_t address);
