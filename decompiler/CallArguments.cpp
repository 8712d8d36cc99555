// The data flow of one call: its return value, its arguments taken from the
// emulated stack and registers, the clean-up that tells an unknown callee's
// argument count, and what the call leaves in eax, ecx, edx and the x87 stack.
#include <algorithm>
#include <string>

#include "decompiler/CallPlacement.h"
#include "decompiler/EmulatedStack.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/vCall.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "vars/HostReal.h"

namespace {


// Typedefs are stripped before the kind is asked, so a typedef of float or double still counts; a
// null type gives false.
bool IsBasic(vSymType* type, uint32_t kind) {
    type = operands::WithoutTypedefs(type);
    return type && type->IsBasicKind(kind);
}

// Counted as one word of clean-up: CleanupWords adds one for each consecutive `pop ecx`, and
// FindStackCleanup accepts it as a clean-up.
bool IsPopEcx(const Instruction& in) {
    return in.itype() == host::I_pop && in.opCount > 0 && IsRegisterOperand(in.ops[0], kRegEcx);
}

// A structure's hidden pointer is on the stack unless RegisterArguments marked a register slot
// with -2, which it does only for __fastcall, where ecx or edx carries the pointer.
bool TakesHiddenPointerFromStack(const vCall& call) {
    return call.ReturnsStruct && call.RegArg1 != -2 && call.RegArg2 != -2;
}

// Cuts the signature to its first `count` arguments.
void CutArguments(CppName& callee, int32_t count) {
    vSymTypeFunctionSignature* signature = callee.Signature();
    if (!signature || count < 0) return;
    // The list is only ever shortened, and declaredCount is capped the same way; a negative count
    // changes nothing.
    if (signature->arguments.Count() > count) signature->arguments.SetCount(count);
    signature->declaredCount = std::min(signature->declaredCount, count);
}

void MarkVariadic(CppName& callee) {
    callee.isVariadic = 1;
    if (vSymTypeFunctionSignature* signature = callee.Signature()) signature->variadic = 1;
}

// The words a caller's clean-up removes, read at instruction `c` (-1 when
// the clean-up only stores a floating result); `*stored` tells that the
// words are those of an `fstp` of the result, not of the arguments.
int32_t CleanupWords(const vFunction& f, const vCall& call, int32_t c, bool* stored) {
    const std::vector<Instruction>& code = f.instructions;
    const Instruction& in = code[size_t(c)];
    // The callee's return size (ArgumentSize(-1)) in words, e.g. a double of 8 bytes gives 2; an
    // unknown size of -1 is clamped to 0.
    int32_t returnWords = call.Callee ? std::max(call.Callee->ArgumentSize(-1), 0) / 4 : 0;
    int32_t words = 0;
    int32_t last = c;
    *stored = false;
    // `add esp, n` removes n/4 words, e.g. `add esp, 0Ch` gives 3.
    if (in.itype() == host::I_add) {
        words = int32_t(in.ops[1].value) / 4;
    } else if (in.itype() == host::I_fstp) {
        words = returnWords;
        *stored = true;
    } else {
        // FindStackCleanup only yields `add`, `fstp` or `pop ecx`, so this is a `pop ecx`; each
        // further `pop ecx` right after it adds a word, e.g. two pops give 2.
        words = 1;
        while (size_t(last + 1) < code.size() && IsPopEcx(code[size_t(last + 1)])) {
            ++words;
            ++last;
        }
    }
    // An `fstp` of a floating result right after the clean-up occupied argument words too, so the
    // result's words are added.
    if (size_t(last + 1) < code.size() && call.FpuReturn && IsFstpToStackPointer(f, code[size_t(last + 1)]))
        words += returnWords;
    return words;
}

// Step 12: the value the call leaves behind, "retvalue", in eax or on the x87 stack.
void PlaceReturnValue(vCall& call) {
    CppName& callee = *call.Callee;
    // With no return value eax is marked empty, so no earlier value in it is read as this call's
    // result.
    if (!call.RetValue) {
        gRegisters.SetRegisterState(kRegEax, kVarEmpty);
        return;
    }
    Var value("retvalue", kVarCall);
    value.state = kVarSet;
    value.addressing = callee.PassingCode(-1);
    value.typeRef = TypeRef{callee.ReturnType(), callee.Signature(), -1};
    // For a returned structure the value is its hidden pointer, so its type becomes a reference to
    // the structure and its addressing an address.
    if (call.ReturnsStruct && value.typeRef.type && gSymTypes) {
        value.typeRef.type = gSymTypes->CreatePointer(value.typeRef.type, false, vMsSymType::kReferenceAttribute);
        value.addressing = kAddrAddress;
    }
    // A floating result goes on the emulated x87 stack, and eax is left as it is.
    if (call.FpuReturn) {
        gFpu.Push(value);
        return;
    }
    gRegisters.NameRegister(kRegEax, value.name, value.kind);
    Var* eax = gRegisters.Reg(kRegEax);
    eax->addressing = value.addressing;
    eax->typeRef = value.typeRef;
}

}  // namespace

void RegisterArguments(vCall& call) {
    // Reset before every trace: -1 means no register argument, -2 means the register holds the
    // structure's hidden pointer.
    call.RegArg1 = call.RegArg2 = -1;
    call.RegArgCount = 0;
    call.RegValue1.Reset();
    call.RegValue2.Reset();
    CppName* callee = call.Callee;
    int convention = callee ? callee->CallingConvention(true) : -1;
    auto take = [](Var& value, int32_t reg) {
        value = *gRegisters.Reg(reg);
        gRegisters.MarkRegisterRead(reg, true);
    };
    // The next argument after `after` that fits a register, or -1.
    auto nextRegisterArgument = [callee](int32_t after) {
        // NextRegisterArgument moves i in place to the next argument that fits a register, or to
        // -1.
        int i = after + 1;
        callee->NextRegisterArgument(i);
        return int32_t(i);
    };
    // No callee or no known convention: both register values are unknown.
    if (convention == -1) {
        call.RegValue1.state = kVarUnknown;
        call.RegValue2.state = kVarUnknown;
    } else if (convention == kCallThiscall) {
        // `this` comes from ecx; RegArg1 stays -1, so no numbered argument is taken from ecx.
        take(call.RegValue1, kRegEcx);
    } else if (convention == kCallFastcall) {
        bool member = callee->isMember && !callee->IsStatic();
        // A non-static member has `this` in ecx; without it, a returned structure puts its hidden
        // pointer in ecx.
        if (member || call.ReturnsStruct) {
            take(call.RegValue1, kRegEcx);
            if (!member) call.RegArg1 = -2;
        }
        // A member returning a structure has both registers used: `this` in ecx, the hidden
        // pointer in edx.
        if (member && call.ReturnsStruct) {
            take(call.RegValue2, kRegEdx);
            call.RegArg2 = -2;
        } else if (member || call.ReturnsStruct) {
            int32_t i = nextRegisterArgument(-1);
            if (i >= 0) {
                take(call.RegValue2, kRegEdx);
                call.RegArg2 = i;
                call.RegArgCount = 1;
            }
        } else {
            // A plain __fastcall passes its first two fitting arguments in ecx and edx, e.g. if
            // arguments 0 and 2 fit: RegArg1 = 0, RegArg2 = 2, RegArgCount = 2.
            int32_t first = nextRegisterArgument(-1);
            if (first >= 0) {
                take(call.RegValue1, kRegEcx);
                call.RegArg1 = first;
                call.RegArgCount = 1;
                int32_t second = nextRegisterArgument(first);
                if (second >= 0) {
                    take(call.RegValue2, kRegEdx);
                    call.RegArg2 = second;
                    call.RegArgCount = 2;
                }
            }
        }
    }
}

int32_t FindStackCleanup(const vFunction& f, const vCall& call, int32_t from) {
    const std::vector<Instruction>& code = f.instructions;
    if (from < 0 || size_t(from) >= code.size()) return -1;
    // With a frame pointer, an `fstp` of a floating result into an esp-based slot right after the
    // call counts as the clean-up.
    if (f.hasFramePointer && call.FpuReturn && IsFstpToStackPointer(f, code[size_t(from)])) return from;
    for (int32_t j = from; size_t(j) < code.size(); ++j) {
        const Instruction& in = code[size_t(j)];
        uint16_t type = in.itype();
        // The search gives up at another call, a jump target, a jump (the itypes from `ja` to
        // `jmpshort`), any pop but `pop ecx`, and `sub esp`; other instructions such as `mov` are
        // passed over.
        if (type == host::I_call || type == host::I_callfi || type == host::I_callni) return -1;
        if (size_t(j) < f.jumpMap.size() && !f.jumpMap[size_t(j)].sources.Empty()) return -1;
        if (type >= host::I_ja && type <= host::I_jmpshort) return -1;
        if (type == host::I_pop) return IsPopEcx(in) ? j : -1;
        bool onEsp = in.opCount > 1 && IsRegisterOperand(in.ops[0], kRegEsp);
        if (type == host::I_sub && onEsp) return -1;
        if (type == host::I_add && onEsp) {
            // Only a non-negative immediate counts; a negative or computed `add esp` is a push of
            // space, as PlaceCall also treats it.
            return in.ops[1].type == host::o_imm && int32_t(in.ops[1].value) >= 0 ? j : -1;
        }
    }
    return -1;
}

Var TakeStackArgument(EmulatedStack& stack, int32_t* words, int32_t* cursor, bool sizeKnown, bool integer) {
    const int32_t depth = stack.Depth();
    // Entries are counted from the top; what lies below the bottom is nothing.
    auto at = [&](int32_t fromTop) { return fromTop < depth ? stack.Entry(depth - 1 - fromTop) : nullptr; };
    auto isMark = [&](int32_t fromTop) { return fromTop < depth && stack.marks.Contains(depth - 1 - fromTop); };
    auto isEmpty = [](const Var* v) { return v && v->state == kVarEmpty; };
    if (*cursor < 0) *cursor = 0;
    // Past the bottom the cursor still moves by the argument's words (at least one), so later
    // arguments keep their places; the value is an empty Var.
    if (*cursor >= depth) {
        *cursor += std::max(*words, 1);
        return Var();
    }

    if (!sizeKnown) {
        int32_t run = 0;
        while (isEmpty(at(*cursor + run)) && !isMark(*cursor + run)) ++run;
        if (run > 0) {
            // Reserved space never written (a structure copied onto the
            // stack): one argument of that many words, read at its bottom.
            *words = run;
            *cursor += run;
            // E.g. cursor 0 with entries 0 to 2 empty and entry 3 set: words 3, cursor 3, the
            // value of entry 2.
            return *at(*cursor - 1);
        }
        Var value = *at(*cursor);
        *words = 1;
        ++*cursor;
        // An empty entry followed by a marked one is the upper half of the same argument: two
        // words.
        if (isEmpty(at(*cursor)) && isMark(*cursor + 1)) {
            *words = 2;
            ++*cursor;
        }
        return value;
    }

    // The count never reaches below the bottom, e.g. words 4 with 3 entries left gives 3; at least
    // one entry remains because cursor < depth here.
    int32_t count = std::clamp(*words, 1, depth - *cursor);
    const Var* first = nullptr;
    const Var* last = nullptr;
    int32_t nonEmpty = 0;
    bool constants = true;
    for (int32_t k = 0; k < count; ++k) {
        const Var* entry = at(*cursor + k);
        // Empty entries and tails are skipped; `first` is set only when the topmost entry holds a
        // value.
        if (!entry || entry->state == kVarEmpty || entry->tail) continue;
        if (k == 0) first = entry;
        last = entry;
        ++nonEmpty;
        constants = constants && entry->IsConstant() && entry->IsSingle();
    }
    Var value;
    // The high half only sign-extends when it is all ones for a negative low half and zero
    // otherwise, e.g. low -5 with high 0xFFFFFFFF.
    const bool signExtended = uint32_t(last ? last->value : 0) == (int32_t(first ? first->value : 0) < 0 ? ~0u : 0u);
    if (count == 2 && nonEmpty == 2 && constants && integer) {
        // A 64-bit integer pushed as two halves: its low half when the high
        // half only extends it.
        if (signExtended) {
            value = *first;
        } else {
            // E.g. low 0 and high 1 give the text "4294967296i64".
            uint64_t whole = uint64_t(uint32_t(last->value)) << 32 | uint32_t(first->value);
            value.SetName(std::to_string(int64_t(whole)) + "i64", kVarFloat);
            value.state = kVarSet;
        }
    } else if (count == 2 && nonEmpty == 2 && constants) {
        // A double pushed as two halves, the low half on top.
        value.SetName(HostRealText(uint32_t(first->value), uint32_t(last->value)), kVarFloat);
        value.state = kVarSet;
    } else if (first && first->kind == kVarCall) {
        value = *first;
    } else if (last) {
        value = *last;
    } else {
        // All entries empty: the bottom entry of the counted span.
        value = *at(*cursor + count - 1);
    }
    *cursor += count;
    return value;
}

Var TakeCallArgument(vFunction& f, vCall& call, int32_t i, ArgumentCursor* cursor, ArgumentTaken* taken) {
    CppName& callee = *call.Callee;
    int size = callee.ArgumentSize(i);
    taken->sizeKnown = size != -1;
    // Bytes are rounded up to words, at least one, e.g. 6 bytes give 2 and 0 bytes give 1.
    taken->words = taken->sizeKnown ? std::max((size + 3) / 4, 1) : 1;
    taken->inRegister = i == call.RegArg1 || i == call.RegArg2;
    // A register argument consumes no stack entry; its value was captured by RegisterArguments.
    if (i == call.RegArg1) return call.RegValue1;
    if (i == call.RegArg2) return call.RegValue2;
    // "__ftol" converts the x87 top.
    if (callee.name == "__ftol") return gFpu.Pop();
    if (call.TailCall) {
        // A jump out of the function passes the function's own arguments.
        Var value;
        // The function's own arguments are read only when the return address is the top entry,
        // i.e. nothing is pushed above it; ownWord moves either way.
        const bool ownArguments = !f.stack.entries.empty() && f.stack.entries.back() &&
                                  f.stack.entries.back()->kind == kEntryReturnAddress;
        if (Var* own = ownArguments ? f.stack.ArgumentEntry(cursor->ownWord) : nullptr) value = *own;
        cursor->ownWord += taken->words;
        return value;
    }
    vSymType* type = operands::WithoutTypedefs(callee.ArgumentType(i));
    // Decides in TakeStackArgument whether two constant halves are a 64-bit integer or a double.
    const bool integer = type && type->IsBasic() && !type->IsBasicKind(kBasicDouble) && !type->IsBasicKind(kBasicFloat);
    return TakeStackArgument(f.stack, &taken->words, &cursor->stack, taken->sizeKnown, integer);
}

void TraceCall(vFunction& f, vCall& call) {
    CppName& callee = *call.Callee;
    // Reset for every call; set below only for `operator new` with a constant first argument.
    newObjectSize = 0;
    const bool isNew = callee.UnqualifiedName() == "operator new";

    // Return classification.
    call.RetValue = callee.HasReturnValue();
    // A negative answer is recorded as a problem for rework and treated as no return value.
    if (call.RetValue < 0) {
        f.AddProblem({kProblemCallRework, &call, callee.name, 0});
        call.RetValue = 0;
    }
    if (call.RetValue) {
        int size = callee.ArgumentSize(-1);
        if (size == -1) {
            gMessage.Message(kMsgWarn, "TraceCall: Unknown return size - " + callee.name);
            size = 1;
        }
        vSymType* returned = callee.ReturnType();
        // A 4-byte float comes back on the x87 stack.
        if (size == 4 && IsBasic(returned, kBasicFloat)) {
            call.FpuReturn = 1;
        } else if (size > 4 || (operands::WithoutTypedefs(returned) && operands::WithoutTypedefs(returned)->IsUDT())) {
            vSymType* plain = operands::WithoutTypedefs(returned);
            if (size == 8 && IsBasic(returned, kBasicDouble)) call.FpuReturn = 1;
            // A 64-bit integer comes back in edx:eax, not through a hidden pointer.
            else if (!(plain && plain->IsBasic())) call.ReturnsStruct = 1;
        }
    }

    // Needs ReturnsStruct, set above, to place the hidden pointer.
    RegisterArguments(call);
    int32_t cursor = 0;
    if (TakesHiddenPointerFromStack(call)) {
        int32_t one = 1;
        // The hidden pointer lies nearest the top, so it is taken first and moves the cursor by
        // one.
        TakeStackArgument(f.stack, &one, &cursor, true);
    }

    // The caller's clean-up tells how many words the arguments took.
    int32_t argCount = callee.ArgumentCount();
    call.CallerCleans = 0;
    int32_t w = -1;
    // A callee that removes its own arguments (__stdcall, __fastcall,
    // __thiscall, or an import decorated "@N") leaves nothing for the caller
    // to clean: an `add esp, n` after its call releases the caller's locals.
    int convention = callee.CallingConvention(true);
    // A variadic callee never cleans its own arguments, whatever its convention.
    bool calleeCleans = !callee.isVariadic &&
                        (convention == kCallFastcall || convention == kCallStdcall || convention == kCallThiscall ||
                         (callee.isImport && callee.StackArgumentWords() >= 0));
    int32_t c = calleeCleans ? -1 : FindStackCleanup(f, call, call.End + 1);
    if (c >= 0) {
        call.CallerCleans = 1;
        bool stored = false;
        // No call removes more words than the emulated stack holds.
        w = std::clamp(CleanupWords(f, call, c, &stored), 0, f.stack.Depth());
        // Words stored by an `fstp` belong to the result, so they tell nothing about the argument
        // count.
        if (!stored) {
            if (TakesHiddenPointerFromStack(call)) --w;
            if (w > 0) {
                // A word count differing from one seen at an earlier call (kept in reserved) marks
                // the callee variadic, e.g. 2 and then 3.
                if (callee.reserved != 0 && callee.reserved != w) MarkVariadic(callee);
                callee.reserved = w;
                // More declared arguments than pushed words means variadic, cut to what was
                // pushed; no known arguments takes the words as the count.
                if (argCount > w) {
                    MarkVariadic(callee);
                    CutArguments(callee, w);
                } else if (argCount == 0) {
                    ResetArguments(&callee, w);
                    argCount = w;
                }
                call.ObservedWords = w;
            }
            w = std::max(w, 0);
        }
    }

    // The prototype decides, unless it is missing or variadic.
    if (argCount < 0 || callee.isVariadic || !callee.hasPrototype) {
        if (c < 0) {
            // With no clean-up, an import's own word count is used, clamped to the stack; anything
            // else is warned about and gets 0.
            if (callee.isImport) {
                w = std::clamp(callee.StackArgumentWords(), 0, f.stack.Depth());
            } else {
                gMessage.Message(kMsgWarn, "TraceCall: " + callee.name + " - unknown arguments number!");
                w = 0;
            }
        }
        if (callee.isVariadic) {
            // A variadic __cdecl member has `this` as the first stack word; it goes to RegValue1
            // and is not an argument.
            if (callee.isMember && callee.CallingConvention(true) == kCallCdecl) {
                int32_t one = 1;
                call.RegValue1 = TakeStackArgument(f.stack, &one, &cursor, true);
                w = std::max(w - 1, 0);
            }
            call.ObservedWords = w;
        }
        // A non-variadic signature is rebuilt to the word count; a variadic one keeps its declared
        // arguments.
        if (w != argCount) {
            if (!callee.isVariadic) ResetArguments(&callee, w);
            argCount = w;
        }
    }

    // `this` on the stack comes after any hidden pointer, in the order they were pushed.
    if (call.ThisOnStack) {
        int32_t one = 1;
        call.RegValue1 = TakeStackArgument(f.stack, &one, &cursor, true);
    }

    // The arguments, in order.
    ArgumentCursor arguments{cursor, 0};
    for (int32_t i = 0; i < argCount; ++i) {
        ArgumentTaken taken;
        Var value = TakeCallArgument(f, call, i, &arguments, &taken);
        // An untyped one-word argument gets a default 4-byte type.
        if (!callee.ArgumentType(i) && taken.words == 1) DefaultArgumentType(&callee, i, 4);
        // An unsized argument spanning extra words shrinks the count, e.g. argCount 4 and argument
        // 1 taking 3 words give max(2, 2) = 2.
        if (!taken.sizeKnown && taken.words > 1 && call.ObservedWords != 0) {
            argCount = std::max(argCount - (taken.words - 1), i + 1);
            call.ObservedWords = std::max(call.ObservedWords - (taken.words - 1), 0);
        }
        if (isNew && i == 0 && value.IsConstant()) newObjectSize = uint32_t(value.value);
        call.Arguments.Add(new Var(std::move(value)));
    }
    cursor = arguments.stack;

    TypeCallObject(f, call);
    PlaceReturnValue(call);
    // ecx and edx are marked empty after every call.
    gRegisters.SetRegisterState(kRegEcx, kVarEmpty);
    gRegisters.SetRegisterState(kRegEdx, kVarEmpty);
    // The cursor's entries are dropped, never more than the stack holds.
    if (CalleeDropsArguments(call)) f.stack.PopN(std::min(cursor, f.stack.Depth()));
    call.Adjust = kAdjustNotStart;
}

bool CalleeDropsArguments(const vCall& call) {
    // No clean-up was found and the callee is not __cdecl; a null callee counts as not __cdecl.
    return !call.CallerCleans && !(call.Callee && call.Callee->CallingConvention(true) == kCallCdecl);
}
