// CALL and INLINE nodes: the call statement built when the call instruction
// has been traced again, and the routines compiled in line (string and
// memory routines, the debug break).
#include <vector>

#include "cpp/vCppCall.h"
#include "decompiler/CallStatement.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/vCall.h"
#include "messages/zMessage.h"
#include "vars/VarOperator.h"

namespace nodecompile {

namespace {

// The function's pending statements as a call statement reads them.
class PendingList final : public PendingStatements {
public:
    explicit PendingList(StatementList& code) : code_(code) {}

    bool TakeArgumentStatement(vSymType* parameterType, Var* value) override {
        vCppExp* last = code_.Last();
        if (!last) return false;
        if (last->Kind == kStmtCall) {
            // The call prints as the argument: it stays alive, off the list.
            value->phraseSource = static_cast<vCppCall*>(last);
            value->state = kVarSet;
            code_.Retire(code_.TakeLast());
            return true;
        }
        if (last->Kind != kStmtAssign) return false;
        // A value stored into the argument area: the stored value is the argument.
        std::unique_ptr<vCppExp> taken = code_.TakeLast();
        const AssignPair& pair = static_cast<vCppAssign*>(taken.get())->Pair;
        *value = pair.instruction == -1 ? pair.target : pair.source;
        if (!value->Type()) value->typeRef.type = parameterType;
        if (value->state == kVarEmpty) value->state = kVarSet;
        return true;
    }

private:
    StatementList& code_;
};

bool EndsCall(const vCall& node, const Instruction& in) {
    if (in.IsCall()) return true;
    uint16_t itype = in.itype();
    return node.TailCall && (itype == host::I_jmp || itype == host::I_jmpfi || itype == host::I_jmpni);
}

// The assignment a child made before the call folds its increment into the
// first argument that takes it (`f(p++)`); otherwise it stays a statement.
void FoldIntoArguments(vFunction& f, vCppCall& call) {
    vCppExp* last = f.code.Last();
    if (!last || last->Kind != kStmtAssign) return;
    std::unique_ptr<vCppExp> assignment = f.code.TakeLast();
    for (Var* argument : call.arguments) {
        if (argument && FoldIncrement(*static_cast<vCppAssign*>(assignment.get()), *argument)) return;
    }
    f.code.pending.push_back(std::move(assignment));
}

// Adds the call statement unless its value is printed where it is used.
void AddUnlessPrintedElsewhere(vFunction& f, std::unique_ptr<vCppCall> statement, const vCall& node) {
    if (!node.NoPrint || node.ResultToRegister) Add(f, std::move(statement), node);
    else f.code.Retire(std::move(statement));
}

}  // namespace

int CompileCall(vFunction& f, vCall& node, NodeLink* link) {
    std::unique_ptr<vCppCall> statement;
    PendingList pending(f.code);
    int status = TraceWithChildren(f, node, link, [&](int32_t at, const Instruction& in) {
        if (at == node.End && !statement && node.Callee && !f.failed && EndsCall(node, in))
            statement = BuildCallStatement(f, node, &pending);
    });
    if (!statement) return status;
    if (node.Fold == 1) FoldIntoArguments(f, *statement);
    AddUnlessPrintedElsewhere(f, std::move(statement), node);
    return status;
}

int CompileInline(vFunction& f, vCall& node, NodeLink* link) {
    auto statement = std::make_unique<vCppCall>(kInlineNone, nullptr, 0);
    const int count = node.ArgRegisters.Count();
    for (int i = 0; i < count; ++i) statement->arguments.Add(new Var());
    std::vector<bool> filled(size_t(count), false);
    int status = TraceWithChildren(f, node, link, [&](int32_t at, const Instruction&) {
        // An argument is the value of its register once the register is loaded.
        for (int i = 0; i < count; ++i) {
            const ArgRegister& argument = node.ArgRegisters[i];
            Var* reg = gRegisters.Reg(argument.reg);
            if (filled[size_t(i)] || argument.loadIndex > at || !reg) continue;
            *statement->arguments[i] = *reg;
            gRegisters.MarkRegisterRead(argument.reg, true);
            filled[size_t(i)] = true;
        }
    });
    if (node.InlineId == kInlineMemset && count == 3)
        CountInBytes(*statement->arguments[2], node.ArgRegisters[2].unitBytes, node.ArgRegisters[2].extraBytes);
    statement->plusOne = node.PlusOne;
    if (node.InlineId < kInlineStrlen || node.InlineId > kInlineDebugBreak) {
        gMessage.Message(kMsgWarn, "Inline: Can't compile block!");
        return status;
    }
    statement->inlineId = node.InlineId;
    if (node.RetValue) {
        Var result("func", kVarCall);
        if (node.ResultToRegister) {
            result.SetName(RegisterName(node.ResultRegister), kVarCall);
            statement->resultToRegister = 1;
            statement->resultRegister = node.ResultRegister;
        } else {
            result.phraseSource = statement.get();
        }
        result.state = kVarSet;
        result.wholeObject = 1;
        // A scan without its final decrement counts the terminator too.
        if (node.PlusOne && node.InlineId == kInlineStrlen && !node.ResultToRegister) {
            result.Append(kOpAdd, 1);
            result.state = kVarBuilt;
        }
        gRegisters.SetRegister(node.ResultRegister, result, 0, 1);
    }
    if (node.InlineId == kInlineMemcpy) {
        Add(f, CopyStatement(f, node, std::move(statement)), node);
        return status;
    }
    AddUnlessPrintedElsewhere(f, std::move(statement), node);
    return status;
}

}  // namespace nodecompile
