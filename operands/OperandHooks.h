// What operand resolution needs from the function being traced: its
// registers, the `this` adjustment of the method, whether it is compiling,
// and where it records references and problems. The function object lives in
// a higher layer, which installs the hooks; without them resolution behaves
// as outside any function (no registers, no adjustment, nothing recorded).
#pragma once

#include <cstdint>
#include <string>

class Var;
class vSymType;

namespace operands {

struct OperandHooks {
    // The chain a register holds, by tracer register number (8 = eax .. 15 =
    // edi, any width); the read is recorded. Null for no such register.
    Var* (*registerChain)(int32_t number) = nullptr;
    // The current method's `this` adjustment for the structure of that name.
    int32_t (*thisAdjustment)(const std::string& structureName) = nullptr;
    // The type of the current method's `this` (a pointer to its class), or null.
    vSymType* (*thisType)() = nullptr;
    // Whether the current function is in its compile phase, and whether the
    // statement compiler asked for quiet resolution.
    bool (*compiling)() = nullptr;
    bool (*quiet)() = nullptr;
    // Records that the current function refers to the global at `address`.
    void (*recordReference)(uint32_t address) = nullptr;
};
extern OperandHooks gOperandHooks;

Var* RegisterChain(int32_t number);
int32_t ThisAdjustment(const std::string& structureName);
vSymType* CurrentThisType();
bool Compiling();
bool QuietResolution();
void RecordReference(uint32_t address);

}  // namespace operands
