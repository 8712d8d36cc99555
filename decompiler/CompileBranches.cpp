// The branching nodes: `if`, `else`, the conditional value (?: and its
// IFDATA alternatives), `switch` with its cases and default, the jump table
// that gives the switch its expression, and the exception markers.
#include "cpp/vCppExp.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/InstructionText.h"
#include "ir/NodeLink.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "messages/zMessage.h"
#include "operands/ResolveOperand.h"

namespace nodecompile {

// Set by CompileIfData when a push of its destination is traced while a ?: is being compiled, and
// pointing at `f.lastValue`. CompileTernary uses it in place of the register's current value, and
// every path out of CompileTernary that gets past taking its statements off the list sets it back
// to null.
Var* gPushedData = nullptr;

namespace {

// The ?: compilations under way: an IFDATA records a pushed value only
// inside one.
int gChoiceDepth = 0;

bool IsRegister(const host::op_t* op) { return op && op->type == host::o_reg; }
bool IsFpuRegister(const host::op_t* op) { return op && op->type == host::o_fpreg; }
// True only for a memory operand that addresses the emulated stack; `spBased` then tells whether
// the address is relative to the stack pointer or to the frame.
bool IsStackBased(vFunction& f, const host::op_t& op, bool* spBased) {
    return IsMemoryOperand(op) && IsStackOperand(f, op, spBased);
}

// The value a register or memory operand holds now: the register's value
// (marked read), st0, the emulated stack's slot, or the operand resolved.
bool CurrentValue(vFunction& f, const host::op_t& op, Var* out) {
    // Answers true even when st0 holds nothing, and `out` is then left as it was.
    if (IsFpuRegister(&op)) {
        if (Var* top = gFpu.St(0)) *out = *top;
        return true;
    }
    // The register is marked as read before its value is copied, so reading the value for a switch
    // or a ?: counts as a use of the register.
    if (IsRegister(&op)) {
        Var* value = gRegisters.Reg(op);
        if (!value) return false;
        gRegisters.MarkRegisterRead(RegisterNumber(op), true);
        *out = *value;
        return true;
    }
    bool spBased = false;
    if (IsStackBased(f, op, &spBased)) {
        Var* slot = f.stack.ReadSlot(Displacement(op), spBased, op.dtyp);
        if (slot) *out = *slot;
        return slot != nullptr;
    }
    if (!IsMemoryOperand(op)) return false;
    // The quiet flag is saved and restored around the resolution so that failing to resolve here
    // reports nothing. `out` is reset first so that the resolved chain does not extend an old
    // value.
    const bool quiet = f.quietResolution;
    f.quietResolution = true;
    out->Reset();
    operands::ResolveOperand(*out, op, kAddrValue, 0);
    f.quietResolution = quiet;
    return true;
}

// Later entries shift down by one, so two takes at the same index remove two neighbouring
// statements. An index past the end gives null and leaves the list unchanged.
std::unique_ptr<vCppExp> TakeAt(vFunction& f, size_t at) {
    auto& pending = f.code.pending;
    if (at >= pending.size()) return nullptr;
    std::unique_ptr<vCppExp> taken = std::move(pending[at]);
    pending.erase(pending.begin() + ptrdiff_t(at));
    return taken;
}

// An empty value when the statement is null or is not an IFDATA datum.
Var DatumValue(const std::unique_ptr<vCppExp>& statement) {
    if (!statement || statement->Kind != kStmtIfData) return Var();
    return static_cast<vCppIfData*>(statement.get())->Value;
}

}  // namespace

int CompileIf(vFunction& f, vIfElse& node, NodeLink* link) {
    // `n` is the count before the `if` is added, so the `if` sits at index `n` and its conditions
    // are gathered from the statements from index `n + 1` on.
    const int32_t n = f.code.PendingCount();
    auto* statement = static_cast<vCppIf*>(Add(f, std::make_unique<vCppIf>(), node));
    NodeLink* first = link ? link->Child : nullptr;
    int status = CompileListAt(f, first, 1);
    CollectConditions(f, first, n + 1, statement->Conditions);
    gCurrentInstruction = node.End + 1;
    // Only a child compile that did not fail yet left no condition is treated as an error; a
    // failing status is passed on as it is.
    if (status >= 0 && statement->Conditions.empty()) {
        // The structure put no test under the `if`: its text would not say
        // when the block runs, so the function gets none.
        gMessage.Message(kMsgError, "If: Condition not found!");
        f.failed = true;
        return -1;
    }
    return status;
}

int CompileElse(vFunction& f, vIfElse& node, NodeLink* link) {
    NodeLink* first = link ? link->Child : nullptr;
    int status = 0;
    if (first && first->Node) {
        // An `else` whose only child is a dummy node prints no `else`, but the child is still
        // compiled.
        const bool onlyDummy = !first->Next && first->Node->Kind == kNodeDummy;
        if (!onlyDummy) Add(f, std::make_unique<vCppElse>(), node);
        status = CompileListAt(f, first, 1);
    }
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileSwitch(vFunction& f, vIfElse& node, NodeLink* link) {
    Add(f, std::make_unique<vCppSwitch>(), node);
    NodeLink* first = link ? link->Child : nullptr;
    int status = 0;
    if (first && first->Node) {
        status = CompileListAt(f, first, 1);
        // The `default:` goes one level deeper than the `switch` and the `return` one level deeper
        // still; the two levels are taken back afterwards.
        if (first->Node->Kind == kNodeHardSwitch && static_cast<vSwitch*>(first->Node)->DefaultReturn) {
            // The default target is the function's return.
            ++f.code.level;
            Add(f, std::make_unique<vCppDefault>(), node);
            ++f.code.level;
            Add(f, std::make_unique<vCppReturn>(), node);
            f.code.level -= 2;
        }
    }
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileHardSwitch(vFunction& f, vSwitch& node, NodeLink*) {
    // For a mixed switch the index is read before its range is traced; for every other type it is
    // read after tracing.
    auto expression = [&] {
        if (node.IndexOperand) CurrentValue(f, *node.IndexOperand, &node.SwitchVar);
    };
    if (node.Type == kSwitchMix) expression();
    TraceRange(f, node.Start, node.End);
    if (node.Type != kSwitchMix) {
        expression();
        // An index computed as x - k: the switch reads x, the cases rise by k.
        int32_t k = 0;
        const Var* last = node.SwitchVar.Last();
        // The tail is taken only from a chain of more than one element whose last element is a
        // plain constant with no increment or decrement attached. The case values are shifted in
        // unsigned arithmetic, so a shift wraps instead of overflowing a signed value.
        if (last != &node.SwitchVar && last->IsConstant() && last->prefixOp == kOpNone &&
            last->postfixOp == kOpNone && node.SwitchVar.TakeConstantTail(&k)) {
            for (vIfElse* caseNode : node.CaseNodes) {
                if (caseNode) caseNode->CaseValue = int32_t(uint32_t(caseNode->CaseValue) - uint32_t(k));
            }
        }
    }
    // The expression is stored only when the last pending statement is a switch, that is, the one
    // CompileSwitch added before compiling this first child.
    vCppExp* owner = f.code.Last();
    if (owner && owner->Kind == kStmtSwitch) static_cast<vCppSwitch*>(owner)->Expression = node.SwitchVar;
    return 0;
}

int CompileCase(vFunction& f, vIfElse& node, NodeLink* link) {
    // Each case gets a copy of its owning switch's expression, or an empty value when it has no
    // owner.
    Add(f, std::make_unique<vCppCase>(node.CaseValue, node.OwnerSwitch ? node.OwnerSwitch->SwitchVar : Var()),
        node);
    int status = CompileListAt(f, link ? link->Child : nullptr, 1);
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileDefault(vFunction& f, vIfElse& node, NodeLink* link) {
    Add(f, std::make_unique<vCppDefault>(), node);
    int status = CompileListAt(f, link ? link->Child : nullptr, 1);
    gCurrentInstruction = node.End + 1;
    return status;
}

int CompileIfData(vFunction& f, vIfElse& node, NodeLink* link) {
    auto datum = std::make_unique<vCppIfData>();
    std::unique_ptr<vCppIfData> prior;
    const host::op_t* destination = node.DataOperand;
    // With only one alternative present, the other datum is the destination's value from before
    // this alternative is traced. It is added after this node's datum.
    if (node.HasTwin == 0 && destination) {
        // The other alternative is the value the destination held before.
        prior = std::make_unique<vCppIfData>();
        CurrentValue(f, *destination, &prior->Value);
    }

    // The level is lowered around the trace and raised again after it, so the level ends as it
    // began.
    --f.code.level;  // the children compile at this node's level
    int status = TraceWithChildren(f, node, link, [&](int32_t, const Instruction& instruction) {
        if (gChoiceDepth > 0 && instruction.itype() == host::I_push && instruction.opCount > 0 &&
            SameOperand(&instruction.ops[0], destination)) {
            gPushedData = f.lastValue;
        }
    });
    ++f.code.level;

    // A memory destination's alternative ends in a store. Its source becomes the datum, and the
    // store is retired so that it does not print as a statement of its own.
    if (destination && IsMemoryOperand(*destination)) {
        vCppExp* last = f.code.Last();
        if (last && last->Kind == kStmtAssign) {
            std::unique_ptr<vCppExp> store = f.code.TakeLast();
            datum->Value = static_cast<vCppAssign*>(store.get())->Pair.source;
            f.code.Retire(std::move(store));
        }
    } else if (destination) {
        CurrentValue(f, *destination, &datum->Value);
    }
    // The order matters: this datum first, then `prior`. CompileTernary reads them as the first
    // and second values.
    Add(f, std::move(datum), node);
    if (prior) Add(f, std::move(prior), node);
    return status;
}

int CompileTernary(vFunction& f, vIfElse& node, NodeLink* link) {
    const int32_t n = f.code.PendingCount();
    auto owned = std::make_unique<vCppIfAssign>();
    vCppIfAssign* choice = owned.get();
    Add(f, std::move(owned), node);

    NodeLink* first = link ? link->Child : nullptr;
    bool collected = false;
    int status = 0;
    ++gChoiceDepth;
    for (NodeLink* child = first; child; child = child->Next) {
        if (!child->Node) continue;
        // Conditions are collected once, just before the first IFDATA child compiles, so they hold
        // only the statements of the tests that come before it.
        if (!collected && child->Node->Kind == kNodeIfData) {
            CollectConditions(f, first, n + 1, choice->Conditions);
            collected = true;
        }
        int result = CompileDeeper(f, child);
        // `status` keeps the first non-zero result of the children while the rest still compile.
        if (status == 0) status = result;
    }
    --gChoiceDepth;
    gCurrentInstruction = node.End + 1;

    // The two datums follow the ?: statement; all three come off the list.
    std::unique_ptr<vCppExp> firstDatum = TakeAt(f, size_t(n) + 1);
    // Because the first take shifts the list, both datums come from index `n + 1`; the ?: itself
    // is then taken from index `n`.
    std::unique_ptr<vCppExp> secondDatum = TakeAt(f, size_t(n) + 1);
    choice->First = DatumValue(firstDatum);
    choice->Second = DatumValue(secondDatum);
    std::unique_ptr<vCppExp> statement = TakeAt(f, size_t(n));
    if (statement.get() != choice) {
        // Something else took the ?:'s place: leave the list as it is.
        if (statement) f.code.pending.insert(f.code.pending.begin() + n, std::move(statement));
        gPushedData = nullptr;
        return status;
    }

    const host::op_t* destination = node.DataOperand;
    if (!destination) {
        // The chosen value goes nowhere known (an x87 choice made by
        // reordering the register stack): text without the choice would be
        // wrong, so the function gets none.
        f.code.Retire(std::move(statement));
        gPushedData = nullptr;
        gMessage.Message(kMsgError, "IfAssign: Destination of the value not found!");
        f.failed = true;
        return -1;
    }
    bool spBased = false;
    // A stack destination gets the slot's value after the children ran, and a memory destination
    // gets the resolved operand. In both cases the statement is put back covering the node's
    // instruction range.
    if (destination && IsStackBased(f, *destination, &spBased)) {
        CurrentValue(f, *destination, &choice->Destination);
        f.code.AddStatement(std::move(statement), node.Start, node.End);
    } else if (destination && IsMemoryOperand(*destination)) {
        operands::ResolveOperand(choice->Destination, *destination, kAddrValue, 0);
        f.code.AddStatement(std::move(statement), node.Start, node.End);
    } else if (destination && (IsRegister(destination) || IsFpuRegister(destination))) {
        // A value recorded from a push is preferred to the register's current value.
        Var* value = gPushedData;
        if (!value) value = IsFpuRegister(destination) ? gFpu.St(0) : gRegisters.Reg(*destination);
        if (value) {
            // Wherever the value is used, the whole ?: expression prints.
            value->ReduceToHead();
            value->kind = kVarPhraseSplit;
            value->phraseSource = choice;
        }
        // Only a general register is materialized. It is renamed so that later uses print the
        // register's name, and the ?: prints as an assignment to it. Otherwise the statement is
        // retired, and the marked value prints the whole ?: wherever it is used.
        if (value && node.Materialize && IsRegister(destination)) {
            Var named(OperandText(*destination, false), kVarRegister);
            named.addressing = value->addressing;
            named.wholeObject = value->wholeObject;
            named.typeRef = value->typeRef;
            gRegisters.SetRegister(*destination, named, named.addressing, named.wholeObject);
            choice->Destination = named;
            f.code.AddStatement(std::move(statement), node.Start, node.End);
        } else {
            f.code.Retire(std::move(statement));
        }
    } else {
        f.code.Retire(std::move(statement));
    }
    gPushedData = nullptr;
    return status;
}

int CompileCatch(vFunction& f, vCatch& node, NodeLink*) {
    // The marker's own instructions are traced before the marker is added.
    TraceRange(f, node.Start, node.End);
    // The marker prints one level left of the statements around it.
    --f.code.level;
    Add(f, std::make_unique<vCppCatch>(node.Type), node);
    ++f.code.level;
    return 0;
}

// Plain `if`/`else` pairs go to CompileCondition, and the four jump kinds share CompileJump. An
// unknown kind warns and returns 0, so the compile goes on without that block.
int CompileBranch(vFunction& f, vIfElse& node, NodeLink* link) {
    // No copy merges across a branch.
    ResetCopyRuns();
    switch (node.Kind) {
        case kNodeIfElse: return CompileCondition(f, node, link);
        case kNodeTernary: return CompileTernary(f, node, link);
        case kNodeSwitch: return CompileSwitch(f, node, link);
        case kNodeIf: return CompileIf(f, node, link);
        case kNodeElse: return CompileElse(f, node, link);
        case kNodeCase: return CompileCase(f, node, link);
        case kNodeDefault: return CompileDefault(f, node, link);
        case kNodeIfData: return CompileIfData(f, node, link);
        case kNodeJmp:
        case kNodeBreak:
        case kNodeContinue:
        case kNodeGoto: return CompileJump(f, node, link);
        default:
            gMessage.Message(kMsgWarn, "IfElse: Compile for block not found!");
            return 0;
    }
}

}  // namespace nodecompile
