// The assignment statement: `target = source;`, or the compound form of an
// in-place update (`x += 3;`).
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppExp.h"

namespace {

// Splits an updated value `target op operand` at the operator that gives it
// its value. False for a value without one.
bool SplitUpdate(const Var& updated, Var* target, int* op, Var* operand) {
    Var whole = updated;
    whole.Unwrap();
    const Var* root = whole.RootOperator();
    if (!root || !root->next) return false;
    *op = root->op;
    operand->CopyFrom(*root->next);
    operand->Unwrap();  // the compound operator binds looser than any other
    int keep = 1;
    for (const Var* element = &whole; element != root; element = element->next) ++keep;
    while (whole.Length() > keep) whole.RemoveLast();
    *target = std::move(whole);
    return true;
}

}  // namespace

int CompoundAssignCode(int op) {
    switch (op) {
        case kOpAdd: return kCppAddAssign;
        case kOpSub: return kCppSubAssign;
        case kOpMul: return kCppMulAssign;
        case kOpDiv: return kCppDivAssign;
        case kOpMod: return kCppModAssign;
        case kOpAnd: return kCppAndAssign;
        case kOpOr: return kCppOrAssign;
        case kOpXor: return kCppXorAssign;
        case kOpShl: return kCppShlAssign;
        case kOpShr: return kCppShrAssign;
        default: return kCppNone;
    }
}

vCppAssign::vCppAssign(int32_t type, const AssignPair& pair, int32_t printFlag)
    : vCppExp(kStmtAssign), Type(type), Pair(pair), Print(printFlag) {}

void vCppAssign::BuildPhrases(int32_t) {
    Phrases->Clear();
    if (Pair.instruction == -1) {
        // The updated value is the target itself (a memory operand), or the
        // source of a target reduced to its variable (a register or a slot).
        bool valueInSource = Pair.target.IsSingle() && Pair.source.state != kVarEmpty;
        const Var& updated = valueInSource ? Pair.source : Pair.target;
        Var target;
        Var operand;
        int op = kOpNone;
        if (!SplitUpdate(updated, &target, &op, &operand)) {
            AppendVariable(*Phrases, Pair.target);
            Phrases->Append(InfixPhrase(kCppQuestion));
            return;
        }
        AppendVariable(*Phrases, valueInSource ? Pair.target : target);
        const int code = CompoundAssignCode(op);
        Phrases->Append(InfixPhrase(code == kCppNone ? kCppQuestion : code));
        AppendVariable(*Phrases, operand);
        return;
    }
    // An element of an array-like target prints in the source's type; any
    // other source prints in the target's.
    bool indexedTarget = Pair.target.addressing == kAddrElement;
    AppendVariable(*Phrases, Pair.target, indexedTarget ? Pair.source.typeRef : TypeRef{});
    Phrases->Append(InfixPhrase(kCppAssign));
    AppendVariable(*Phrases, Pair.source, indexedTarget ? TypeRef{} : Pair.target.typeRef);
}

void vCppAssign::Emit(StatementList& lines) {
    BuildPhrases(0);
    vPhraseList* line = EmitPhrases(lines, *this, true);
    if (Label != -1) {
        line->lineMark = kLineLabelled;
        line->label = Label;
    }
}
