// The emulated general registers, condition flags and x87 register stack of
// the function being traced. Every width of a register shares one value:
// `al`, `ax` and `eax` are the same `Var`. Each register also keeps the
// history of how the traced code set and read it, the input of the register
// assignment points.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/insn.h"
#include "ir/Instruction.h"
#include "support/Array.h"
#include "vars/Var.h"

// Register numbers of the tracer: 0..7 the 16-bit registers, 8..15 eax..edi,
// 16..19 al..bl, 20..23 ah..bh.
enum RegisterId : int32_t {
    kRegEax = 8,
    kRegEcx = 9,
    kRegEdx = 10,
    kRegEbx = 11,
    kRegEsp = 12,
    kRegEbp = 13,
    kRegEsi = 14,
    kRegEdi = 15,
    kRegFs = 33,
};

// The register index (0..7) that a register number shares its value with;
// -1 for a number that is no general register.
int RegisterIndex(int32_t number);

// (access state, instruction index)
using AccessEntry = std::pair<int32_t, int32_t>;

// One condition flag (or FPU flag) as the last instruction that set it left it.
struct FlagSlot {
    int32_t mode = 0;  // 0 unknown, 1 set by a comparison or operation, 2 and 3 secondary
    Var A;
    Var B;
    const host::op_t* op1 = nullptr;  // not owned
    const host::op_t* op2 = nullptr;
};

enum FlagBit : int32_t { kFlagCF = 1, kFlagPF = 2, kFlagZF = 4, kFlagSF = 8, kFlagOF = 16 };

class RegisterFile {
public:
    static constexpr int kRegisters = 8;
    static constexpr int kFlags = 5;

    // The value of a register by number (any width); null for a number that
    // is no general register.
    Var* Reg(int32_t number);
    Var* Reg(const host::op_t& op) { return Reg(RegisterNumber(op)); }

    void SetRegisterState(int32_t number, int32_t state);
    void NameRegister(int32_t number, const std::string& name, int32_t kind);
    // Copies `value` into the register. A non-zero `addressing` is stored in
    // it, `wholeObject` always; a narrower operand narrows the value.
    void SetRegister(const host::op_t& op, const Var& value, int32_t addressing, int32_t wholeObject);
    void SetRegister(int32_t number, const Var& value, int32_t addressing, int32_t wholeObject);
    void SetRegisterConstant(int32_t number, int32_t constant);
    // Nothing when both are the same register; the source's state is recorded.
    void CopyRegister(const host::op_t& destination, int32_t source);
    void MarkRegisterRead(int32_t number, bool read);
    // Adds (state, current instruction) to the register's history; the value
    // keeps its state.
    void RecordAccess(int32_t number, int32_t state) { Record(RegisterIndex(number), state); }
    // register := register `op` constant / value.
    void Combine(int32_t number, int binary, int32_t constant);
    void Combine(int32_t number, int binary, const Var& value);

    void ClearRegisters();
    void SaveRegisters();
    // Without a saved set nothing changes and false is answered.
    bool RestoreRegisters();

    // For each of the five bits: `set` mode 1 with A, B and the operands; else
    // `clear` mode 0 and empty; else `mode2`/`mode3` with the values.
    void SetFlags(int32_t set, int32_t clear, int32_t mode2, int32_t mode3, const Var* a, const Var* b,
                  const host::op_t* op1, const host::op_t* op2);
    // The values of the lowest slot in `bit`; whether its mode shares a bit with `modes`.
    bool GetFlagValues(int32_t bit, int32_t modes, Var* a, Var* b) const;
    // A register value that became a named variable: the flags that compared
    // that value now compare the variable.
    void RenameFlagValues(const Var& value, const Var& variable);
    bool GetFlagOperands(int32_t bit, int32_t modes, const host::op_t** op1, const host::op_t** op2) const;

    std::array<Var, kRegisters> regs;
    std::array<FlagSlot, kFlags> flags;
    std::array<Array<AccessEntry>, kRegisters> history;
    std::vector<std::array<Var, kRegisters>> saved;

private:
    void Record(int index, int32_t state);
};

class FpuStack {
public:
    static constexpr int kDepth = 8;

    // Every value moves one place down and st(0) takes the value. On a full
    // stack the deepest value is dropped with a warning.
    void Push(const Var& value);
    // st(0) becomes the last popped value, which is answered; on an empty
    // stack a warning and the unchanged last popped value.
    const Var& Pop();
    // st(i); null outside the stack's eight places.
    Var* St(int i);
    void Combine(int i, int binary, const Var& value);

    void ClearFpu();
    void SetFpuFlags(int32_t set, int32_t clear, int32_t mode2, int32_t mode3, const Var* a, const Var* b,
                     const host::op_t* op1, const host::op_t* op2);
    bool GetFpuFlags(int32_t bit, int32_t modes, Var* a, Var* b) const;
    void SaveFpu();
    bool RestoreFpu();

    std::array<Var, kDepth> st;
    std::array<FlagSlot, 2> fpuFlags;
    int32_t depth = 0;
    struct SavedState {
        std::vector<Var> values;
        int32_t depth = 0;
    };
    std::vector<SavedState> saved;
    Var lastPopped;
};

// The machine of the function being traced (one per process).
extern RegisterFile gRegisters;
extern FpuStack gFpu;
