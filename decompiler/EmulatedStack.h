// The emulated machine stack of the function being traced: a stack of
// values, index 0 deepest. Pushes, pops and stack-pointer arithmetic move it;
// frame- and stack-pointer based memory operands are turned into its
// entries. Every position of the frame has a slot record that remembers how
// the traced code used it; from these come the names and declarations of
// stack variables and the assignment points of locals and arguments.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decompiler/Registers.h"
#include "ir/Instruction.h"
#include "host/insn.h"
#include "support/Array.h"
#include "vars/Var.h"

class vSymType;
class vSymTypeData;
class vFunction;

// Kinds of entries besides the ordinary value (kind 0).
enum StackEntryKind : int32_t {
    kEntryThis = -2,
    kEntryReturnAddress = -3,
    kEntryReturnUdt = -5,
    kEntryNamed = -7,
    kEntryVarArg = -12,
};

// A byte position 1..3 inside a word of the frame.
struct ByteSlot {
    Var value;
    int32_t word = 0;
    int32_t continuation = 0;
};

struct StackSlotRecord {
    Array<AccessEntry> accesses;
    int32_t declared = 0;
    int32_t continuation = 0;
    // Made when a byte position is first used.
    std::unique_ptr<std::array<ByteSlot, 3>> bytes;
    int32_t scopeFirst = 0;
    int32_t scopeLast = -1;
    int32_t excluded = 0;

    ByteSlot& Byte(int i);
};

class EmulatedStack {
public:
    // The deepest the emulated stack may grow: a frame of 1 MiB, the default
    // stack reserve of a Win32 thread. A deeper stack comes from a hostile or
    // misread instruction stream, not from a real function.
    static constexpr int32_t kMaxEntries = 256 * 1024;

    EmulatedStack() = default;
    EmulatedStack(const EmulatedStack&) = delete;
    EmulatedStack& operator=(const EmulatedStack&) = delete;

    int32_t Depth() const { return int32_t(entries.size()); }
    // The value at an index (made empty when first asked for); null outside.
    Var* Entry(int32_t index);

    // Empties the stack: entries, marks, slot records, saved states, snapshot.
    void Clear();
    // Builds the stack a trace of `function` starts from; 1 on success, 0 after an error.
    int InitStack(vFunction& function);

    // Pushes a named entry; the return-address kind makes the argument
    // records and the frame base. False (after "Stack: " error) when full.
    bool PushNamed(const std::string& name, int32_t kind);
    bool PushValue(const Var& value);
    // Pushes n empty entries; false (after the error) beyond the limit.
    bool PushEmpty(int32_t n);
    // Removes the top entry and answers it (kept as the last popped value);
    // on an empty stack the last popped value is answered unchanged.
    const Var& Pop();
    void PopN(int32_t n);
    // Pops until the depth is `frameBase` + 1 (the saved frame pointer on top).
    void PopToFrame();
    // Records the current top index as a mark (once) and pushes n empty entries.
    bool ReserveSlots(int32_t n);
    // With `mark` set the frame top becomes the depth; then the local records
    // are made for the slots between frame base and frame top.
    void CloseLocalArea(bool mark);

    // The entry index of a byte offset, -1 when it lies outside the stack
    // (reported as an error when `check` is set).
    int32_t SlotIndex(int32_t offset, bool check, bool stackPointerBased) const;
    // "__$Var" + bytes below the frame base, "__$Arg" + bytes above the first
    // argument (upper-case hexadecimal); empty outside the stack.
    std::string SlotName(int32_t offset, bool stackPointerBased = false) const;
    // The slot record of an entry index; null when it has none. With a frame
    // pointer the argument records skip the return address unless `raw`.
    StackSlotRecord* SlotRecordAt(int32_t index, bool raw = false);
    StackSlotRecord* SlotRecord(int32_t offset, bool stackPointerBased = false);
    Var* SlotVar(int32_t offset, bool stackPointerBased = false);
    // The value read from a slot (named on first use) by an access of the
    // host width code `width`; null outside the stack. A read of a part of a
    // larger variable gives that member or element of the variable, and a
    // read with a pending index register the element of the array around the
    // slot that the register selects (both held in `scratch`, with `tail` set
    // for a part).
    Var* ReadSlot(int32_t offset, bool stackPointerBased = false, uint8_t width = host::dt_dword);
    // The variable a frame operand names, as inline assembler shows it: the
    // declared variable or the member the offset reaches inside it (a part
    // no member names is the variable plus the byte distance), an
    // argument's name, or the slot's name. Records no access.
    Var VariableAt(int32_t offset, bool stackPointerBased, uint8_t width);
    // The index register of the operand about to be read, with its SIB scale.
    void SetPendingIndex(const Var& value, int32_t scale);
    void RecordAccess(int32_t offset, int32_t state, bool stackPointerBased = false);
    // Stores a value into the slot a stack-based operand names; false outside
    // the stack. A union stored where the debug information has no local
    // becomes a declared local of the function.
    bool StoreToSlot(vFunction& function, const host::op_t& op, Var& value, bool stackPointerBased);

    // Names the slot of a local or parameter from the debug information; the
    // slots of its later words become continuations.
    void DeclareSlotVariable(vFunction& function, vSymTypeData& data, int32_t scopeFirst, int32_t scopeLast);
    // Declares every local and parameter below a function or block symbol;
    // the parameters name the prototype's arguments in order.
    void DeclareFrameSymbols(vFunction& function, vSymType* scope);

    // At a join point: copies of the entries and marks (with the registers and
    // the FPU stack), counted by the function's `joinSaves`.
    void SaveState(vFunction& function);
    // Restores the last saved state; a warning when there is none.
    void RestoreStack(vFunction& function, const Instruction& at);
    void Snapshot();

    // The entry below `index` entries below the return address, checking that
    // the top entry is the return address ("Stack: Stack is incorrect!").
    Var* ArgumentEntry(int32_t index);

    std::vector<std::unique_ptr<Var>> entries;
    int32_t framePointer = 0;
    int32_t frameBase = 0;
    int32_t frameTop = 0;
    Array<int32_t> marks;
    std::vector<StackSlotRecord> localRecords;
    std::vector<StackSlotRecord> argRecords;
    struct SavedState {
        std::vector<std::unique_ptr<Var>> entries;
        Array<int32_t> marks;
    };
    std::vector<SavedState> saved;
    struct PendingIndex {
        Var value;
        int32_t scale = 0;
        int32_t set = 0;
    } pendingIndex;
    std::vector<Var> snapshot;
    Var lastPopped;
    // The value of the last read that built a member or element access.
    Var scratch;

private:
    bool Fits(int32_t more);
    void DeclareScope(vFunction& function, vSymType* scope, int32_t* parameter);
    // The index, record and byte position of an offset.
    int32_t ByteInWord(int32_t offset) const;
    // The member or element of the variable that covers byte `byte` of the
    // slot at `index` (a continuation or a byte inside a declared slot).
    Var* PartOfVariable(int32_t index, int32_t byte, uint8_t width);
    // The element of the array at or below the slot at `index` that the
    // pending index selects.
    Var* IndexedRead(int32_t index, int32_t byte, uint8_t width);
};
