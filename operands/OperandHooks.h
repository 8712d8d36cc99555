// What operand resolution needs from the function being traced: its
// registers, its method's `this` and the adjustment of that pointer, whether
// it is compiling, and where it records references, problems and new types
// of its stack variables. The function object lives in a higher layer, which
// installs the hooks; without them resolution behaves as outside any
// function (no registers, no `this`, nothing recorded).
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
    // The current method's `this` adjustment when `structureName` names the
    // class of its `this` (the offset of the subobject `this` points to), else 0.
    int32_t (*thisAdjustment)(const std::string& structureName) = nullptr;
    // The type of the current method's `this` (a pointer to its class), or null.
    vSymType* (*thisType)() = nullptr;
    // Whether the current function is in its compile phase, and whether the
    // statement compiler asked for quiet resolution.
    bool (*compiling)() = nullptr;
    bool (*quiet)() = nullptr;
    // Records that the current function refers to the global at `address`.
    void (*recordReference)(uint32_t address) = nullptr;
    // A symbol named `name` had to be replaced because a retyped datum now
    // covers it: the current function records a problem of kind 4 and is to
    // be decompiled afresh (its `boundsChanged` flag).
    void (*replacedSymbol)(const std::string& name) = nullptr;
    // Gives the stack variable at frame offset `stackOffset` the type; false
    // when there is no such variable.
    bool (*retypeStackSlot)(int32_t stackOffset, vSymType* type) = nullptr;
};
extern OperandHooks gOperandHooks;

Var* RegisterChain(int32_t number);
int32_t ThisAdjustment(const std::string& structureName);
vSymType* CurrentThisType();
bool Compiling();
bool QuietResolution();
void RecordReference(uint32_t address);
void ReportReplacedSymbol(const std::string& name);
bool RetypeStackSlot(int32_t stackOffset, vSymType* type);

}  // namespace operands
