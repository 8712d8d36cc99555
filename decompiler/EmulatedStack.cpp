/*
 * Models a function's x86 stack during a trace as a vector of lazily created Var entries, where
 * index 0 is the deepest entry and the last index is the top. InitStack clears the stack and
 * pushes the arguments, `this`, the hidden return-UDT pointer and the return address, whose index
 * becomes frameBase. SlotIndex turns frame-pointer or stack-pointer offsets into indices. The
 * per-slot records (argRecords below frameBase, localRecords from frameBase up to frameTop once
 * CloseLocalArea has run) hold the access histories and the declared and continuation flags that
 * ReadSlot, VariableAt and StoreToSlot use. SaveState and RestoreStack keep a stack of copies,
 * together with the registers and the FPU, for joins.
 */
#include "decompiler/EmulatedStack.h"

#include <algorithm>

#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "ir/InstructionText.h"
#include "names/CppName.h"
#include "operands/GlobalOperand.h"
#include "operands/Members.h"
#include "operands/TypeWalk.h"
#include "host/frames.h"
#include "host/functions.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunction.h"
#include "symbols/vSymTypeFunctionSignature.h"

namespace {

// A default type of a byte size for arguments recovered from the host frame.
vSymType* TypeForSize(CppName* prototype, int size) {
    // Sizes 1, 2 and 4 get the default type. Size 8 tries `__int64` and keeps it only if it really
    // has 8 bytes. Any other size becomes a char array; for example, 12 gives "char [12]".
    if (!gSymTypes) return nullptr;
    if (size == 1 || size == 2 || size == 4) return DefaultTypeForSize(size);
    vSymType* type = size == 8 ? prototype->CreateTypeFromText("__int64") : nullptr;
    if (type && type->GetSize() == 8) return type;
    return prototype->CreateTypeFromText("char [" + std::to_string(size) + "]");
}

// Null when there is no type or no symbol-type table, so callers may store the result unchecked.
vSymType* PointerTo(vSymType* type) { return type && gSymTypes ? gSymTypes->CreatePointer(type, false) : nullptr; }

// The first location word of a local or parameter kept in a register.
constexpr uint32_t kLocationRegister = 2;

// Whether a function symbol or one of its blocks has a local or parameter at a frame offset.
bool HasFrameLocal(const vSymType* scope, int32_t offset) {
    // Descends into nested blocks. Data kept in a register is never matched, even when its offset
    // word happens to be equal.
    for (int i = 0; i < scope->GetChildCount(); ++i) {
        const vSymType* child = scope->GetChild(i);
        if (!child) continue;
        if (child->tag == kTagBlock && HasFrameLocal(child, offset)) return true;
        if (child->tag != kTagData) continue;
        auto* data = static_cast<const vSymTypeData*>(child);
        if (data->location[0] != kLocationRegister && data->FrameOffset() == offset) return true;
    }
    return false;
}

// Formats the low 32 bits in upper-case hex, so -4 gives "FFFFFFFC".
std::string Hex(int64_t value) { return text::Format("%X", uint32_t(value)); }

}  // namespace

// The three byte slots are allocated on first use. They stand for bytes 1 to 3 of the word, so
// callers pass 0 to 2 (DeclareSlotVariable passes r - 1).
ByteSlot& StackSlotRecord::Byte(int i) {
    if (!bytes) bytes = std::make_unique<std::array<ByteSlot, 3>>();
    return (*bytes)[size_t(i)];
}

// PushEmpty leaves null entries, so a slot is filled with a default Var on first access. An index
// of -1 from SlotIndex yields null.
Var* EmulatedStack::Entry(int32_t index) {
    if (index < 0 || index >= Depth()) return nullptr;
    std::unique_ptr<Var>& entry = entries[size_t(index)];
    if (!entry) entry = std::make_unique<Var>();
    return entry.get();
}

void EmulatedStack::Clear() {
    entries.clear();
    framePointer = frameBase = frameTop = 0;
    marks.Clear();
    localRecords.clear();
    argRecords.clear();
    saved.clear();
    pendingIndex = PendingIndex();
    snapshot.clear();
}

// Negative counts are rejected as well as depths beyond kMaxEntries, and the failure is reported.
bool EmulatedStack::Fits(int32_t more) {
    if (more >= 0 && int64_t(Depth()) + more <= kMaxEntries) return true;
    gMessage.Message(kMsgError, text::Format("Stack: Stack is too deep! (%d + %d)", Depth(), more));
    return false;
}

// Pushing the return address sizes argRecords to the entries below it and sets frameBase to its
// index, but only while frameBase is still 0. For example, with two argument words below it the
// return address sits at index 2, and there are 2 argRecords and frameBase is 2.
bool EmulatedStack::PushNamed(const std::string& name, int32_t kind) {
    if (!Fits(1)) return false;
    auto entry = std::make_unique<Var>(name, kind);
    entry->state = kVarSet;
    entries.push_back(std::move(entry));
    if (kind == kEntryReturnAddress) {
        argRecords.clear();
        argRecords.resize(size_t(Depth() - 1));
        if (frameBase == 0) frameBase = Depth() - 1;
    }
    return true;
}

bool EmulatedStack::PushValue(const Var& value) {
    if (!Fits(1)) return false;
    entries.push_back(std::make_unique<Var>(value));
    return true;
}

bool EmulatedStack::PushEmpty(int32_t n) {
    if (!Fits(n)) return false;
    entries.resize(entries.size() + size_t(n));
    return true;
}

// The result refers to the member lastPopped, so it stays valid only until the next Pop. On an
// empty stack the previous value is returned again. The last mark is dropped when the popped entry
// is the first one above it. For example, ReserveSlots(2) at depth 5 marks 4, and the mark goes
// when depth falls from 6 to 5.
const Var& EmulatedStack::Pop() {
    if (entries.empty()) return lastPopped;
    if (!marks.Empty() && marks.Last() == Depth() - 2) marks.SetCount(marks.Count() - 1);
    if (entries.back()) lastPopped = std::move(*entries.back());
    else lastPopped = Var();
    entries.pop_back();
    return lastPopped;
}

void EmulatedStack::PopN(int32_t n) {
    for (int32_t i = 0; i < n && !entries.empty(); ++i) Pop();
}

// Keeps the entries up to and including index frameBase.
void EmulatedStack::PopToFrame() {
    while (Depth() > frameBase + 1) Pop();
}

// Marks the index of the current top, which Pop later uses to tell when the reserved block is
// gone.
bool EmulatedStack::ReserveSlots(int32_t n) {
    if (!Fits(n)) return false;
    if (!marks.Contains(Depth() - 1)) marks.Add(Depth() - 1);
    return PushEmpty(n);
}

// With mark, the local area ends at the current depth. The local records are rebuilt only when
// that area is non-empty, and any earlier records are discarded.
void EmulatedStack::CloseLocalArea(bool mark) {
    if (mark) frameTop = Depth();
    if (frameTop > frameBase) {
        localRecords.clear();
        localRecords.resize(size_t(frameTop - frameBase));
    }
}

// Frame-pointer offsets count down from frameBase. Because C++ division truncates toward zero, a
// negative unaligned offset needs one more step. For example, with frameBase 3: offset 8 gives 1,
// -4 gives 4 and -6 gives 5, the word of -8. Stack-pointer offsets count down from the top, so
// offset 0 is Depth() - 1.
int32_t EmulatedStack::SlotIndex(int32_t offset, bool check, bool stackPointerBased) const {
    int64_t index;
    if (framePointer && !stackPointerBased) {
        index = int64_t(frameBase) - offset / 4;
        // -6 / 4 is -1, which would land on the word of -4; the extra step moves it to the word of
        // -8.
        if (offset < 0 && offset % 4 != 0) index += 1;
    } else {
        index = int64_t(Depth()) - offset / 4 - 1;
    }
    if (index >= 0 && index < Depth()) return int32_t(index);
    if (check) gMessage.Message(kMsgError, text::Format("Stack: Out of stack! (%d/-%d)", Depth(), offset));
    return -1;
}

// With a frame pointer, negative remainders are moved into 0..3, so -6 gives byte 2. Without one,
// C++ keeps the sign of the remainder.
int32_t EmulatedStack::ByteInWord(int32_t offset) const {
    int32_t r = offset % 4;
    if (r != 0 && framePointer && offset < 0) r += 4;
    return r;
}

// With a frame pointer and frameBase 3, offset 8 gives index 1 and n = 3 - 1 - 1 - 1 = 0, so the
// name is "__$Arg0". Offset -6 gives index 5 and byte 2, so the name is "__$Var" + Hex(8 - 2),
// which is "__$Var6".
std::string EmulatedStack::SlotName(int32_t offset, bool stackPointerBased) const {
    int32_t i = SlotIndex(offset, false, stackPointerBased);
    if (i < 0) return {};
    int32_t r = ByteInWord(offset);
    if (i >= frameBase) return "__$Var" + Hex(int64_t(i - frameBase) * 4 - r);
    int32_t n = frameBase - i - 1 - (framePointer ? 1 : 0);
    return "__$Arg" + Hex(int64_t(r) + int64_t(n) * 4);
}

// Indices below frameBase map to argRecords, counting down from the return address; raw skips the
// one-word shift for a frame pointer. Indices from frameBase on map to localRecords and are capped
// at frameTop. An index past the records yields null.
StackSlotRecord* EmulatedStack::SlotRecordAt(int32_t index, bool raw) {
    if (index < 0) return nullptr;
    if (index < frameBase) {
        int32_t n = frameBase - index - 1 - (framePointer && !raw ? 1 : 0);
        return n >= 0 && n < int32_t(argRecords.size()) ? &argRecords[size_t(n)] : nullptr;
    }
    int32_t r = index - frameBase;
    return r < frameTop - frameBase && r < int32_t(localRecords.size()) ? &localRecords[size_t(r)] : nullptr;
}

StackSlotRecord* EmulatedStack::SlotRecord(int32_t offset, bool stackPointerBased) {
    return SlotRecordAt(SlotIndex(offset, false, stackPointerBased));
}

Var* EmulatedStack::SlotVar(int32_t offset, bool stackPointerBased) {
    return Entry(SlotIndex(offset, false, stackPointerBased));
}

// The access is stamped with gCurrentInstruction, the instruction being traced. Slots without a
// record are not tracked.
void EmulatedStack::RecordAccess(int32_t offset, int32_t state, bool stackPointerBased) {
    if (StackSlotRecord* record = SlotRecord(offset, stackPointerBased)) {
        record->accesses.Add(AccessEntry(state, gCurrentInstruction));
    }
}

// An empty slot is given its slot name on first read. Part of a declared variable, or an indexed
// element, is returned through the shared scratch Var, which the next such read overwrites. A
// pending index is consumed here. The read is recorded, and the entry becomes moved-from.
Var* EmulatedStack::ReadSlot(int32_t offset, bool stackPointerBased, uint8_t width) {
    int32_t index = SlotIndex(offset, false, stackPointerBased);
    Var* value = Entry(index);
    if (!value) return nullptr;
    if (value->state == kVarEmpty) {
        value->SetName(SlotName(offset, stackPointerBased), kVarStack);
        value->stackOffset = offset;
    }
    Var* result = value;
    int32_t byte = ByteInWord(offset);
    StackSlotRecord* record = SlotRecordAt(index);
    if (record && (record->continuation || (record->declared && byte != 0))) {
        if (Var* part = PartOfVariable(index, byte, width)) result = part;
    }
    RecordAccess(offset, kVarMovedFrom, stackPointerBased);
    if (pendingIndex.set) {
        if (Var* element = IndexedRead(index, byte, width)) result = element;
        pendingIndex = PendingIndex();
    }
    value->state = kVarMovedFrom;
    return result;
}

// Unlike ReadSlot, this neither changes state nor records an access, and it returns a copy. It
// walks to the declared start of the variable. If the part is the whole single variable but lies
// at a distance from its start, "+distance" is appended. Arguments without a declaration take
// their names from the last Snapshot.
Var EmulatedStack::VariableAt(int32_t offset, bool stackPointerBased, uint8_t width) {
    int32_t index = SlotIndex(offset, false, stackPointerBased);
    if (index < 0) return Var();
    int32_t byte = ByteInWord(offset);
    StackSlotRecord* record = SlotRecordAt(index);
    Var* entry = Entry(index);
    if (record && (record->continuation || (record->declared && byte != 0))) {
        int32_t start = index;
        for (StackSlotRecord* r = record; r && !r->declared && r->continuation && start + 1 < Depth();)
            r = SlotRecordAt(++start);
        Var* variable = Entry(start);
        if (Var* part = PartOfVariable(index, byte, width)) {
            Var shown = *part;
            shown.tail = 0;
            int64_t distance = int64_t(start - index) * 4 + byte;
            if (variable && shown.IsSingle() && shown.name == variable->name && distance != 0)
                shown.Append(kOpAdd, int32_t(distance));
            return shown;
        }
    }
    if (record && record->declared && entry && !entry->name.empty()) {
        Var shown = *entry;
        shown.ReduceToHead();
        return shown;
    }
    std::string name = index < frameBase && size_t(index) < snapshot.size() ? snapshot[size_t(index)].name : "";
    if (name.empty()) name = SlotName(offset, stackPointerBased);
    Var shown(name, kVarStack);
    shown.stackOffset = offset;
    shown.state = kVarSet;
    return shown;
}

// Held until the next ReadSlot uses it; StoreToSlot and Clear drop it.
void EmulatedStack::SetPendingIndex(const Var& value, int32_t scale) {
    pendingIndex.value = value;
    pendingIndex.scale = scale;
    pendingIndex.set = 1;
}

// Follows continuation records toward higher indices until a declared one is found, and gives up
// at an undeclared gap. For example, a variable declared at index 6 read at index 5, byte 2, gives
// distance 1 * 4 + 2 = 6 bytes into the variable.
Var* EmulatedStack::PartOfVariable(int32_t index, int32_t byte, uint8_t width) {
    // The variable starts at a lower address: at a higher index.
    int32_t start = index;
    for (StackSlotRecord* record = SlotRecordAt(start); record && !record->declared;) {
        if (!record->continuation || ++start >= Depth()) return nullptr;
        record = SlotRecordAt(start);
        if (!record) return nullptr;
    }
    Var* variable = Entry(start);
    if (!variable) return nullptr;
    int64_t distance = int64_t(start - index) * 4 + byte;
    scratch = *variable;
    scratch.dataType = width;
    operands::DescendToOffset(scratch, distance, operands::WidthBytes(width), true);
    scratch.kind = kVarStack;
    scratch.tail = 1;
    return &scratch;
}

// The first array-typed entry at or above the slot is taken, or the slot itself if there is none.
// For example, with 8-byte elements and distance 12, the element is 12 / 8 = 1 and the remaining 4
// bytes are descended into that element. An unscaled index without a stride is divided by the
// element size first.
Var* EmulatedStack::IndexedRead(int32_t index, int32_t byte, uint8_t width) {
    // The array around the slot begins at or below it.
    int32_t start = index;
    while (start < Depth() && !(Entry(start) && operands::IsArrayType(Entry(start)->Type()))) ++start;
    if (start >= Depth()) start = index;
    Var* variable = Entry(start);
    if (!variable) return nullptr;
    int64_t distance = int64_t(start - index) * 4 + byte;
    vSymType* array = operands::WithoutTypedefs(variable->Type());
    int64_t size = array && array->tag == kTagArrayType ? SizeOf(array->GetType()) : 0;
    Var indexValue = pendingIndex.value;
    int32_t stride = 0;
    // A byte offset used as an index is turned into an element count when no scale or stride
    // already supplies one.
    if (pendingIndex.scale == 0 && size > 1 && !indexValue.Scale(&stride)) indexValue.Append(kOpDiv, int32_t(size));
    scratch = *variable;
    scratch.dataType = width;
    operands::IndexBy(scratch, indexValue, pendingIndex.scale, size > 0 ? distance / size : 0);
    if (size > 0) operands::DescendToOffset(scratch, distance % size, operands::WidthBytes(width), true);
    scratch.kind = kVarStack;
    return &scratch;
}

// There are three cases. A union without a frame local gets a new local in the debug symbol, which
// is then declared. A declared slot only becomes set. Any other slot takes a copy of the value. A
// narrower operand width lowers dataType. The access is recorded with the entry's new state, and
// any pending index is dropped.
bool EmulatedStack::StoreToSlot(vFunction& function, const host::op_t& op, Var& value, bool stackPointerBased) {
    int32_t offset = int32_t(op.addr);
    int32_t index = SlotIndex(offset, false, stackPointerBased);
    Var* entry = Entry(index);
    if (!entry) return false;
    StackSlotRecord* record = SlotRecordAt(index);
    vSymType* type = value.Type();
    if (type && type->IsUnion() && function.debugSymbol && !HasFrameLocal(function.debugSymbol, offset)) {
        // A union needs a declared variable to be assigned member by member.
        const LocationWords location = {3, 0, uint32_t(offset)};
        vSymTypeData* local = function.debugSymbol->AddLocal(kDataLocal, location, nullptr, type,
                                                             SlotName(offset, stackPointerBased), false);
        DeclareSlotVariable(function, *local, 0, -1);
        entry->state = kVarSet;
        value.state = kVarMovedFrom;
    } else if (record && record->declared) {
        entry->state = kVarSet;
    } else {
        if (entry != &value) *entry = value;
        if (entry->state == kVarEmpty || entry->state == kVarMovedFrom) entry->state = kVarSet;
    }
    if (op.dtyp < entry->dataType) entry->dataType = op.dtyp;
    RecordAccess(offset, entry->state, stackPointerBased);
    pendingIndex = PendingIndex();
    return true;
}

// Arguments are pushed from last to first, so the first one lies just below the return address.
// Register arguments are skipped. Then come `this` when it is taken on the stack, the return-UDT
// pointer and finally the return address. Returns 1 on success and 0 on failure.
int EmulatedStack::InitStack(vFunction& function) {
    Clear();
    gRegisters.NameRegister(kRegEsp, "__$VarStack", kVarName);
    CppName* prototype = function.prototype;
    int count = prototype ? prototype->ArgumentCount() : 0;
    if (prototype && count == -1) {
        // No argument list: the host frame's members above the return address.
        std::vector<int> sizes;
        host::func_t* host = host::get_func(function.start);
        host::struc_t* frame = host ? host::get_frame(host) : nullptr;
        if (frame) {
            // Walks the frame members backwards from the last offset until the member named " r".
            // Inserting each size at the front leaves the sizes in ascending offset order.
            uint32_t offset = host::get_struc_last_offset(frame);
            for (size_t step = 0; step < frame->memqty && offset != host::BADADDR; ++step) {
                host::member_t* member = host::get_member(frame, offset);
                if (!member) break;
                char name[256] = {};
                host::get_member_name(member->id, name, sizeof name);
                if (std::string(name) == " r") break;
                sizes.insert(sizes.begin(), int(member->eoff - member->soff));
                offset = host::get_struc_prev_offset(frame, offset);
            }
        }
        ResetArguments(prototype, int(sizes.size()));
        for (size_t i = 0; i < sizes.size(); ++i) prototype->SetArgumentType(int(i), TypeForSize(prototype, sizes[i]));
        // If the prototype still reports no argument list, nothing is pushed.
        count = prototype->ArgumentCount() < 0 ? 0 : int(sizes.size());
    } else if (prototype && prototype->isVariadic) {
        if (!PushNamed("__$VarArg", kEntryVarArg)) return 0;
    }
    if (count < 0) count = 0;

    for (int i = count - 1; i >= 0; --i) {
        if (i == function.regArg1 || i == function.regArg2) continue;
        int size = prototype->ArgumentSize(i);
        std::string name = prototype->ArgumentName(i);
        if (size < 0) {
            gMessage.Message(kMsgError, "InitStack: Unknown arg size " + name);
            return 0;
        }
        // Rounds up to whole words. A 6-byte argument `a` pushes "a.1" and then "a", so the first
        // word ends on top with its type.
        int64_t words = (int64_t(size) + 3) / 4;
        if (!Fits(int32_t(words))) return 0;  // sizes are below 2^31: words fit
        for (int64_t word = words - 1; word > 0; --word) PushNamed(name + "." + std::to_string(word), kVarName);
        PushNamed(name, kVarName);
        Var& first = *entries.back();
        first.typeRef.type = prototype->ArgumentType(i);
        if (prototype->PassingCode(i) == kPassPointer) first.addressing = kAddrPointer;
    }
    // A member that does not take `this` in ecx (a variadic one, or one
    // declared __stdcall or __cdecl) finds it on the stack below its arguments.
    if (prototype && prototype->isMember && !prototype->IsStatic() &&
        (prototype->isVariadic || prototype->CallingConvention(true) == kCallStdcall ||
         prototype->CallingConvention(true) == kCallCdecl)) {
        if (!PushNamed("this", kEntryThis)) return 0;
        entries.back()->typeRef.type = PointerTo(prototype->ClassType());
    }
    vSymType* returned = prototype ? prototype->ReturnType() : nullptr;
    // Not pushed when either register argument is -2.
    if (returned && returned->IsUDT() && function.regArg1 != -2 && function.regArg2 != -2) {
        if (!PushNamed("__$ReturnUdt", kEntryReturnUdt)) return 0;
        entries.back()->typeRef.type = PointerTo(returned);
    }
    if (!PushNamed("", kEntryReturnAddress)) return 0;
    return 1;
}

// Only valid while the return address is on top. Index 0 is the entry just below it, the last one
// pushed before it.
Var* EmulatedStack::ArgumentEntry(int32_t index) {
    if (entries.empty() || !entries.back() || entries.back()->kind != kEntryReturnAddress) {
        gMessage.Message(kMsgError, "Stack: Stack is incorrect!");
        return nullptr;
    }
    return Entry(Depth() - 2 - index);
}

// Debug offsets are frame-pointer based, so the index and byte are computed with framePointer
// forced on and then restored. A name at an inner byte goes only to that byte slot. Otherwise the
// word is declared, and the later words of the variable are marked as continuations. For example,
// 10 bytes means 3 words: index - 1 and index - 2.
void EmulatedStack::DeclareSlotVariable(vFunction& function, vSymTypeData& data, int32_t scopeFirst,
                                        int32_t scopeLast) {
    int32_t keep = framePointer;
    framePointer = 1;  // debug-information offsets are frame-pointer based
    int32_t offset = data.FrameOffset();
    int32_t index = SlotIndex(offset, false, false);
    int32_t r = ByteInWord(offset);
    framePointer = keep;
    Var* entry = Entry(index);
    StackSlotRecord* record = SlotRecordAt(index, !framePointer);
    if (!entry) return;
    vSymType* type = data.GetType();
    if (data.GetName() == "__$ReturnUdt" && function.prototype) type = PointerTo(function.prototype->ReturnType());
    if (r != 0 && record) {
        ByteSlot& byte = record->Byte(r - 1);
        byte.value.SetName(data.GetName(), kVarStack);
        byte.value.typeRef.type = type;
        byte.value.stackOffset = offset;
        return;
    }
    entry->SetName(data.GetName(), kVarStack);
    entry->typeRef.type = type;
    entry->stackOffset = offset;
    entry->state = kVarSet;
    if (type && type->IsArray()) entry->addressing = kAddrElement;
    if (!record) return;
    record->declared = 1;
    record->excluded = data.dataKind == kDataParam ? 1 : 0;
    record->scopeFirst = scopeFirst;
    record->scopeLast = scopeLast;
    int32_t size = type ? int32_t(type->GetSize()) : 4;
    int32_t words = (size + 3) / 4;
    // The later words of the variable lie at higher addresses: lower indices.
    for (int32_t w = 1; w < words && w < kMaxEntries; ++w) {
        StackSlotRecord* next = SlotRecordAt(index - w, !framePointer);
        if (!next) break;
        next->continuation = 1;
    }
    // Marks bytes 1 to 3 of the first word as inside the variable.
    for (int b = 0; b < 3; ++b) record->Byte(b).continuation = 1;
}

// Stack parameters are counted from 0 across all nested blocks.
void EmulatedStack::DeclareFrameSymbols(vFunction& function, vSymType* scope) {
    int32_t parameter = 0;
    DeclareScope(function, scope, &parameter);
}

// A block gets a scope running from its first instruction to the last instruction below its end
// address. The top-level scope keeps 0..-1. Parameters name the prototype's arguments in order.
// For example, if regArg1 is 0, the first frame parameter names argument 1.
void EmulatedStack::DeclareScope(vFunction& function, vSymType* scope, int32_t* parameter) {
    if (!scope) return;
    int32_t first = 0, last = -1;
    if (scope->tag == kTagBlock) {
        auto* block = static_cast<vSymTypeBlock*>(scope);
        first = InstructionIndexAt(function.instructions, block->address);
        last = first;
        for (size_t i = 0; i < function.instructions.size(); ++i) {
            if (function.instructions[i].ea() < block->address + block->length) last = std::max(last, int32_t(i));
        }
    }
    CppName* prototype = function.prototype;
    for (int i = 0; i < scope->GetChildCount(); ++i) {
        vSymType* child = scope->GetChild(i);
        if (!child) continue;
        if (child->tag == kTagBlock) {
            DeclareScope(function, child, parameter);
            continue;
        }
        if (child->tag != kTagData) continue;
        auto* data = static_cast<vSymTypeData*>(child);
        if (data->location[0] == kLocationRegister) continue;  // lives in a register, not in the frame
        if (data->dataKind == kDataLocal) DeclareSlotVariable(function, *data, first, last);
        if (data->dataKind != kDataParam) continue;
        DeclareSlotVariable(function, *data, first, last);
        if (data->GetName() == "__$ReturnUdt" || !prototype) continue;
        // The parameters in the frame name the prototype's stack arguments in
        // order: `this` of a member that takes it on the stack is no
        // argument, and the arguments passed in registers are passed over.
        if (prototype->isMember && data->GetName() == "this") continue;
        int32_t n = (*parameter)++;
        while (n == function.regArg1 || n == function.regArg2) n = (*parameter)++;
        if (n < prototype->ArgumentCount()) prototype->SetArgumentName(n, data->GetName());
    }
}

// Makes a deep copy of the entries so that later changes leave the saved state untouched. Each
// call must be matched by a RestoreStack, which joinSaves counts.
void EmulatedStack::SaveState(vFunction& function) {
    SavedState state;
    for (const auto& entry : entries) state.entries.push_back(entry ? std::make_unique<Var>(*entry) : nullptr);
    state.marks = marks;
    saved.push_back(std::move(state));
    gRegisters.SaveRegisters();
    gFpu.SaveFpu();
    ++function.joinSaves;
}

// On entry to the first catch block, the current entries are copied into the state saved
// CatchBlockCount() + 1 levels below the top. For example, with 2 catch blocks that is saved[size
// - 4]. The top saved state then replaces the entries and is popped.
void EmulatedStack::RestoreStack(vFunction& function, const Instruction& at) {
    if (function.joinSaves == 0 || saved.empty()) {
        gMessage.Message(kMsgWarn, "RestoreStack: Can't restore stack, instr - " + InstructionText(at));
        return;
    }
    --function.joinSaves;
    function.lastValue = nullptr;  // the entries are replaced
    gRegisters.RestoreRegisters();
    gFpu.RestoreFpu();
    // Entering the first catch block: the try body's state goes into the
    // oldest state saved at the try point, the one the continuation restores.
    if (function.IsFirstCatchEntry(gCurrentInstruction - 1)) {
        size_t below = size_t(function.CatchBlockCount()) + 1;
        if (saved.size() > below) {
            SavedState& target = saved[saved.size() - 1 - below];
            for (size_t i = 0; i < target.entries.size() && i < entries.size(); ++i) {
                target.entries[i] = entries[i] ? std::make_unique<Var>(*entries[i]) : nullptr;
            }
        }
    }
    entries = std::move(saved.back().entries);
    marks = saved.back().marks;
    saved.pop_back();
}

// Keeps copies so that VariableAt can name argument slots after their entries have changed.
void EmulatedStack::Snapshot() {
    snapshot.clear();
    for (const auto& entry : entries) snapshot.push_back(entry ? *entry : Var());
}
