// Call nodes: CALL, and INLINE for calls compiled in line (string routines,
// debug break).
#pragma once

#include "host/insn.h"
#include "ir/vBlock.h"
#include "support/Array.h"
#include "vars/Var.h"

struct CppName;

// INLINE routines.
enum InlineKind : int32_t {
    kInlineNone = 0,
    kInlineStrlen = 1,
    kInlineStrcat = 2,
    kInlineMemcpy = 3,
    kInlineMemset = 4,
    kInlineMemcmp = 5,
    kInlineDebugBreak = 6,
};

// A register an INLINE routine takes its argument in.
struct ArgRegister {
    int32_t reg = 0;
    int32_t loadIndex = 0;   // index of the instruction that loaded it
    int32_t extraBytes = 0;
    int32_t unitBytes = 1;   // memcpy's count register: bytes per counted unit
    bool operator==(const ArgRegister&) const = default;
};

class vCall : public vBlock {
public:
    vCall(int32_t kind, int32_t start, int32_t end, int32_t adjust, int32_t inlineId)
        : vBlock(kind, start, end, adjust), InlineId(inlineId) {}
    ~vCall() override;

    int Compile(NodeLink* link) override;
    std::unique_ptr<vBlock> Clone() const override;

    int32_t NumArg() const { return Arguments.Count(); }

    CppName* Callee = nullptr;                        // not owned
    const host::op_t* TargetOperand = nullptr;     // call reg: the register operand
    const host::op_t* CalleeOperand = nullptr;     // call through memory: the memory operand
    int32_t Dispatched = 0;
    int32_t ThisOnStack = 0;
    Var RegValue1;                                    // ecx at the call
    Var RegValue2;                                    // edx at the call
    int32_t RegArg1 = -1;                             // argument in ecx; -1 none, -2 hidden return structure
    int32_t RegArg2 = -1;
    Array<Var*> Arguments;                           // traced argument values (owned)
    int32_t RegArgCount = 0;
    int32_t RetValue = 0;
    int32_t ReturnsStruct = 0;
    int32_t FpuReturn = 0;
    int32_t CallerCleans = 0;
    int32_t NoPrint = 0;
    int32_t ResultToRegister = 0;
    int32_t InlineId;
    Array<ArgRegister> ArgRegisters;                // INLINE
    int32_t ResultRegister = 8;                       // INLINE: "eax"
    int32_t TailCall = 0;
    int32_t PlusOne = 0;
    int32_t ObservedWords = 0;
    int32_t Fold = -1;

protected:
    vCall(const vCall&) = default;  // shares the arguments: Clone copies them
};
