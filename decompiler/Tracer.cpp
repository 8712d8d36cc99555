/*
 * Each instruction is traced through a handler picked by its kind: a numbered table built on first
 * use, then a short list matched by mnemonic for kinds the table cannot hold. TraceOne checks the
 * current instruction number and skips everything once the function has failed. It then runs
 * TraceStep, which is PrepareStep (save or restore point, log line) followed by TraceInstruction.
 * While nodes are built, an answer of 1 or the function's restart instruction hands control to the
 * inline-assembler fallback, and an error or a failed fallback marks the function failed.
 */
#include "decompiler/Tracer.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "decompiler/AsmFallback.h"
#include "decompiler/CallTracing.h"
#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/StringLoops.h"
#include "decompiler/TracerSupport.h"
#include "decompiler/vFunction.h"
#include "host/files.h"
#include "host/itype.h"
#include "ir/InstructionText.h"
#include "messages/zMessage.h"
#include "vars/VarOperator.h"

using namespace tracer;

namespace {

using Handler = int (*)(Step&);

// The handler table by instruction kind; the jump class goes to the jump handler.
struct HandlerTable {
    // The array covers only kinds below the host's first own kind; Find answers null for any kind
    // at or above it, so such kinds can only be reached through kNamedHandlers.
    static constexpr uint16_t kSize = host::kFirstOwnItype;
    Handler handlers[kSize] = {};

    void Set(std::initializer_list<uint16_t> kinds, Handler handler) {
        for (uint16_t kind : kinds) handlers[kind] = handler;
    }

    HandlerTable() {
        // The whole jump range is filled first; a later Set on a kind inside that range would
        // replace TraceJump, since the last assignment wins.
        for (uint16_t kind = host::kFirstJumpItype; kind <= host::kLastJumpItype; ++kind) handlers[kind] = TraceJump;
        // Answering 1 marks adc as not expressible, so it is kept as inline assembler.
        Set({host::I_adc}, [](Step&) { return 1; });
        Set({host::I_add}, [](Step& s) { return TraceAddSub(s, kOpAdd); });
        Set({host::I_sub}, [](Step& s) { return TraceAddSub(s, kOpSub); });
        Set({host::I_and}, TraceAnd);
        Set({host::I_or}, TraceOr);
        Set({host::I_xor}, TraceXor);
        Set({host::I_call, host::I_callfi, host::I_callni},
            [](Step& s) { return TraceCallInstruction(s.f, s.in); });
        // Answering 0 counts these as handled with no traced effect.
        Set({host::I_cld, host::I_nop}, [](Step&) { return 0; });
        Set({host::I_cmp}, TraceCmp);
        Set({host::I_test}, TraceTest);
        Set({host::I_cdq}, TraceCdq);
        Set({host::I_inc}, [](Step& s) { return TraceIncDec(s, kOpAdd); });
        Set({host::I_dec}, [](Step& s) { return TraceIncDec(s, kOpSub); });
        Set({host::I_neg}, TraceNeg);
        Set({host::I_not}, TraceNot);
        Set({host::I_div, host::I_idiv}, TraceDiv);
        Set({host::I_imul, host::I_mul}, TraceMul);
        Set({host::I_shl}, [](Step& s) { return TraceShift(s, kOpShl); });
        Set({host::I_shr, host::I_sar}, [](Step& s) { return TraceShift(s, kOpShr); });
        Set({host::I_sbb}, TraceSbb);
        Set({host::I_setl}, [](Step& s) { return TraceSet(s, kOpLess); });
        Set({host::I_setle}, [](Step& s) { return TraceSet(s, kOpLessEqual); });
        Set({host::I_setnl}, [](Step& s) { return TraceSet(s, kOpGreaterEqual); });
        Set({host::I_setnle}, [](Step& s) { return TraceSet(s, kOpGreater); });
        Set({host::I_setnz}, [](Step& s) { return TraceSet(s, kOpNotEqual); });
        Set({host::I_setz}, [](Step& s) { return TraceSet(s, kOpEqual); });
        Set({host::I_seto}, TraceSeto);
        Set({host::I_int3}, TraceInt3);
        Set({host::I_lea}, TraceLea);
        Set({host::I_leave}, TraceLeave);
        Set({host::I_mov, host::I_movsx, host::I_movzx}, TraceMov);
        Set({host::I_push}, TracePush);
        Set({host::I_pop}, TracePop);
        Set({host::I_retn, host::I_retf}, TraceReturn);
        Set({host::I_movs}, TraceMovs);
        Set({host::I_stos}, TraceStos);
        Set({host::I_cmps}, TraceCmps);
        Set({host::I_scas}, TraceScas);
        Set({host::I_fld, host::I_fild, host::I_fst, host::I_fstp, host::I_fxch, host::I_fistp, host::I_fadd,
             host::I_faddp, host::I_fsubp, host::I_fmulp, host::I_fdivp, host::I_fiadd, host::I_fsub, host::I_fmul,
             host::I_fimul, host::I_fdiv, host::I_fidiv, host::I_fsubr, host::I_fdivr, host::I_fchs, host::I_fcomp,
             host::I_fcompp, host::I_fnstsw, host::I_fsubrp, host::I_fdivrp, host::I_fldz, host::I_fld1,
             host::I_fcom, host::I_fucom, host::I_fucomp, host::I_fucompp, host::I_fnstcw, host::I_fldcw},
            TraceFpu);
    }

    Handler Find(uint16_t itype) const { return itype < kSize ? handlers[itype] : nullptr; }
};

const HandlerTable& Handlers() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const HandlerTable table;
    return table;
}

// Kinds without a number of their own, by the decoder's mnemonic.
// `fwait` only waits for pending x87 exceptions: it changes no traced value.
struct NamedHandler {
    const char* mnemonic;
    Handler handler;
};
constexpr NamedHandler kNamedHandlers[] = {
    {"fwait", [](Step&) { return 0; }},
    {"sahf", TraceSahf},
    {"shld", TraceShld},
    {"setb", [](Step& s) { return TraceSetBelow(s, kOpLess); }},
    {"setbe", [](Step& s) { return TraceSetBelow(s, kOpLessEqual); }},
    {"setnb", [](Step& s) { return TraceSetBelow(s, kOpGreaterEqual); }},
    {"setnbe", [](Step& s) { return TraceSetBelow(s, kOpGreater); }},
};

// The numbered table is tried first; the mnemonic list is scanned with strcmp only on a miss, in
// order, and the first match wins.
Handler FindHandler(uint16_t itype) {
    if (Handler handler = Handlers().Find(itype)) return handler;
    const char* mnemonic = host::InsnMnemonic(itype);
    for (const NamedHandler& named : kNamedHandlers) {
        if (std::strcmp(mnemonic, named.mnemonic) == 0) return named.handler;
    }
    return nullptr;
}

}  // namespace

bool IsTracedKind(uint16_t itype) { return FindHandler(itype) != nullptr; }

bool IsStackOperand(const vFunction& function, const host::op_t& op, bool* stackPointerBased) {
    // stackPointerBased is optional and written only when the operand is a frame slot.
    if (!IsFrameSlot(op, function.hasFramePointer)) return false;
    if (stackPointerBased) *stackPointerBased = BaseRegister(op) == kRegEsp;
    return true;
}

int TraceInstruction(vFunction& function, const Instruction& instruction) {
    // While the nodes are built, the instructions after a recognised string
    // loop's own instruction belong to its INLINE node, which stands for
    // their effect (the jump and the sbb of memcmp, the byte tail of memcpy).
    if (!function.compiling && SkipInsideStringLoop(function, gCurrentInstruction)) return 0;
    Handler handler = FindHandler(instruction.itype());
    if (handler) {
        // The step's position is gCurrentInstruction, not taken from `instruction`, so callers
        // must pass the record at that number, as TraceStep does.
        Step step{function, instruction, gCurrentInstruction, function.compiling};
        return handler(step);
    }
    if (HasKnownEffects(instruction)) {
        // The inline-assembler fallback takes it; flags it writes compare
        // nothing known.
        if (EffectsOf(instruction, function.hasFramePointer).writesFlags) {
            // Every flag is reset to a state that compares nothing, so no later conditional jump
            // reads a stale compare.
            gRegisters.SetFlags(0, 31, 0, 0, nullptr, nullptr, nullptr, nullptr);
        }
        return 1;
    }
    return Error(std::string("Trace: Instruction ") + host::InsnMnemonic(instruction.itype()) + " not found!");
}

const Instruction* TraceOne(vFunction& function) {
    int32_t at = gCurrentInstruction;
    if (at < 0 || at >= int32_t(function.instructions.size())) return nullptr;
    const Instruction& instruction = function.instructions[size_t(at)];
    // A failed function still answers its record, so the caller's walk can go on advancing without
    // tracing anything more.
    if (function.failed) return &instruction;
    int result = TraceStep(function, at);
    if (result < 0) {
        function.failed = true;
    } else if (!function.compiling && !AsmFallbackRunning() && (result == 1 || at == function.fallbackAt)) {
        if (!RunAsmFallback(function, at)) function.failed = true;
    }
    return &instruction;
}

void PrepareStep(vFunction& function, int32_t at) {
    // `at` is not range-checked here: callers must pass a valid index (TraceOne checks it first).
    const Instruction& instruction = function.instructions[size_t(at)];
    // jumpMap can be shorter than the instruction list, so instructions past its end have no save
    // or restore point.
    if (size_t(at) < function.jumpMap.size()) {
        const JumpRecord& record = function.jumpMap[size_t(at)];
        if (record.kind == kJumpSavePoint) {
            // One state is saved per restore point registered on this jump. Example: a table jump
            // whose three case targets were ordinary gets saves 3 from AddJump plus 1 for its
            // default, so four states are saved.
            for (int32_t i = 0; i < record.saves; ++i) function.stack.SaveState(function);
        } else if (record.kind == kJumpRestorePoint) {
            // A restore point resets the emulated stack before its own instruction is traced, so
            // the instruction sees the state saved at the jump.
            function.stack.RestoreStack(function, instruction);
        }
    }
    // Only while nodes are built and when a log file is open; the compile phase writes nothing.
    if (!function.compiling && function.logFile) {
        host::qfputs((InstructionText(instruction) + "\n").c_str(), function.logFile);
    }
}

int TraceStep(vFunction& function, int32_t at) {
    PrepareStep(function, at);
    // Indexing is unchecked here too, and TraceInstruction still reads its position from
    // gCurrentInstruction.
    return TraceInstruction(function, function.instructions[size_t(at)]);
}
