// Names of node fields' codes, as the node dump prints them.
#include "ir/vAssign.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

namespace {

// Looks up a code in a table whose size is known at compile time; negative codes and codes at or
// past the end give "?", so SwitchTypeName(4) answers "?" and LogicName(1) answers "AND".
template <size_t N>
const char* NameIn(const char* const (&names)[N], int code) {
    return code >= 0 && static_cast<size_t>(code) < N ? names[code] : "?";
}

}  // namespace

const char* LogicName(int logic) {
    static const char* const kNames[] = {"NONE", "AND", "OR"};
    return NameIn(kNames, logic);
}

const char* SwitchTypeName(int type) {
    static const char* const kNames[] = {"SOFT", "TABLE", "INDEX", "MIX"};
    return NameIn(kNames, type);
}

const char* AssignTypeName(int type) {
    static const char* const kNames[] = {"MEM", "LOCAL", "ARG", "REG"};
    return NameIn(kNames, type);
}

const char* CatchTypeName(int type) {
    static const char* const kNames[] = {"TRY", "CATCH", "CATCH_END"};
    return NameIn(kNames, type);
}
