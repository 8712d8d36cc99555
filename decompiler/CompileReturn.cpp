// RETURN nodes: the `return` statement with the function's value (eax, or the
// x87 top for a floating return type).
#include "cpp/vCppCall.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vSimpleNodes.h"
#include "names/CppName.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymTypeBasic.h"

namespace nodecompile {

namespace {

bool ReturnsFloating(CppName& prototype) {
    vSymType* type = operands::WithoutTypedefs(prototype.ReturnType());
    return type && (type->IsBasicKind(kBasicFloat) || type->IsBasicKind(kBasicDouble));
}

// The call statement that the returned value prints through, when it is the
// last pending statement.
bool IsLastCallOf(const StatementList& code, const Var& value) {
    vCppExp* last = code.Last();
    if (!last || last->Kind != kStmtCall || value.name != "func" || value.kind != kVarCall) return false;
    return value.phraseSource == static_cast<VarPhraseSource*>(static_cast<vCppCall*>(last));
}

}  // namespace

int CompileReturn(vFunction& f, vReturn& node, NodeLink* link) {
    const bool hasValue = f.prototype && f.prototype->HasReturnValue() == 1;
    NodeLink* first = link ? link->Child : nullptr;
    const bool hasChildren = first && first->Node;
    if (!hasChildren) {
        vCppExp* last = f.code.Last();
        bool afterReturn = last && last->Kind == kStmtReturn && last->Depth == 0;
        if ((f.code.level == 0 && !hasValue) || afterReturn) {
            TraceWithChildren(f, node, link);
            return 0;
        }
    }

    auto statement = std::make_unique<vCppReturn>();
    vCppReturn* ret = statement.get();
    const bool firstIsAssign = hasChildren && first->Node->Kind == kNodeAssign;
    if (hasChildren && !firstIsAssign) Add(f, std::move(statement), node);
    int status = TraceWithChildren(f, node, link);

    if (hasValue) {
        Var* value = ReturnsFloating(*f.prototype) ? gFpu.St(0) : gRegisters.Reg(kRegEax);
        if (value == gRegisters.Reg(kRegEax)) gRegisters.MarkRegisterRead(kRegEax, true);
        if (value) ret->Value = *value;
    }
    if (firstIsAssign && f.code.Last() && f.code.Last()->Kind == kStmtAssign) {
        // The assignment prints inside the return or not at all.
        std::unique_ptr<vCppExp> assignment = f.code.TakeLast();
        FoldIncrement(*static_cast<vCppAssign*>(assignment.get()), ret->Value);
    }
    // `return f(x);`: the call prints inside the return.
    if (IsLastCallOf(f.code, ret->Value)) PrintInside(f, ret->Value, f.code.PendingCount() - 1);
    if (statement) Add(f, std::move(statement), node);
    return status;
}

}  // namespace nodecompile
