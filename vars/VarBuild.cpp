// Building chains: appending operators and operands, parentheses and
// brackets, removing the last element, and the conditional forms the tracer
// makes of set-on-condition idioms.
#include <string>

#include "support/zPool.h"
#include "symbols/vMsSymType.h"
#include "vars/Var.h"

bool NeedsParentheses(int outer, int inner, bool rightOperand) {
    int p = VarOperatorPrecedence(outer);
    int q = VarOperatorPrecedence(inner);
    if (p != q) return p > q;
    if (rightOperand) return outer != kOpAdd && outer != kOpMul;
    return inner != kOpAdd && inner != kOpMul;
}

void Var::AppendPrefix(int unary) {
    if (NeedsParenthesesAsOperand()) Wrap();
    prefixOp = unary;
    state = kVarBuilt;
}

void Var::AppendPostfix(int unary) {
    Last()->postfixOp = unary;
    state = kVarBuilt;
}

void Var::AppendChain(int binary, Var* operandHead) {
    const Var* mine = MainOperator(true);
    const Var* theirs = operandHead->MainOperator(false);
    if (theirs && operandHead->prefixOp == kOpNone && NeedsParentheses(binary, theirs->op, true)) operandHead->Wrap();
    if (mine && NeedsParentheses(binary, mine->op, false)) Wrap();
    Var* last = Last();
    last->op = binary;
    last->next = operandHead;
    operandHead->prev = last;
    if (kind != kVarConstant) kind = kVarName;
    state = kVarBuilt;
}

void Var::Append(int binary, const Var& operand) {
    Var* copy = VarPool().New();
    copy->CopyFrom(operand);
    if (vSymType* type = copy->typeRef.type) {
        if (type->IsUDT() && !copy->wholeObject) {
            if (gVarHooks.firstMember) gVarHooks.firstMember(*copy);
        } else if (type->IsArray()) {
            if (gVarHooks.elementZero) gVarHooks.elementZero(*copy);
        }
    }
    bool pointers = binary == kOpSub && typeRef.type && typeRef.type->IsPointer() && copy->typeRef.type &&
                    copy->typeRef.type->IsPointer();
    AppendChain(binary, copy);
    if (pointers) typeRef.type = gSymTypes ? gSymTypes->FindType(0, "int") : nullptr;
}

void Var::Append(int binary, int32_t constant) {
    Var* element = VarPool().New();
    element->SetConstant(constant);
    AppendChain(binary, element);
}

void Var::AppendDotted(int binary, const std::string& dottedName) {
    Var operand;
    Var* last = nullptr;
    size_t from = 0;
    for (;;) {
        size_t dot = dottedName.find('.', from);
        std::string part = dottedName.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!last) {
            operand.SetName(part, kVarName);
            last = &operand;
        } else {
            Var* element = VarPool().New();
            element->SetName(part, kVarName);
            last->op = kOpDot;
            last->next = element;
            element->prev = last;
            last = element;
        }
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    Append(binary, operand);
}

bool Var::IsWrapped() const {
    if (parens.Opening() == 0 || Last()->parens.Closing() == 0) return false;
    int depth = 0;
    for (const Var* e = this; e; e = e->next) {
        depth += e->parens.Opening();
        depth -= e->parens.Closing();
        if (e->next && depth <= 0) return false;  // the first group closes early
    }
    return true;
}

void Var::Wrap() {
    parens.AddOpening(1);
    Last()->parens.AddClosing(1);
}

bool Var::Unwrap() {
    if (!IsWrapped()) return false;
    parens.AddClosing(1);         // cancels one "(" of the head
    Last()->parens.AddOpening(1);  // cancels one ")" of the last element
    return true;
}

void Var::AddClosingBracket() { Last()->brackets.AddClosing(1); }

void Var::RemoveClosingBracket() {
    Var* last = Last();
    if (last->brackets.Closing() > 0) last->brackets.AddOpening(1);
}

bool Var::RemoveLast() {
    Var* last = Last();
    if (last == this) return false;
    Unwrap();  // a chain wholly in parentheses loses that pair
    Var* before = last->prev;
    before->op = kOpNone;
    before->next = nullptr;
    if (int closing = last->parens.Closing()) before->parens.AddClosing(closing);
    if (int closing = last->brackets.Closing()) before->brackets.AddClosing(closing);
    last->prev = nullptr;
    VarPool().Delete(last);
    return true;
}

namespace {

// A condition ending in "- k" stands for "!= k"; with a complement (the
// comparison was inverted and decremented) the "- k" is dropped instead.
void PrepareCondition(Var& condition, bool dropComplement) {
    Var* last = condition.Last();
    if (last == &condition || !last->IsConstant() || last->prev->op != kOpSub) return;
    if (dropComplement) condition.RemoveLast();
    else last->prev->op = kOpNotEqual;
}

}  // namespace

void Var::MakeConditional(const Var& a) {
    PrepareCondition(*this, conditionState == kCondInverted);
    Append(kOpQuestion, a);
    Append(kOpColon, 0);
    kind = kVarPhraseSplit;
}

void Var::MakeConditional(int32_t i, int32_t j) {
    PrepareCondition(*this, false);
    Append(kOpQuestion, i);
    Append(kOpColon, j);
    kind = kVarPhraseSplit;
}

bool Var::AddToConditional(int32_t k) {
    PrepareCondition(*this, false);
    Var* last = Last();
    if (last != this && last->IsConstant() && last->prev->op == kOpColon) {
        // Both arms must be constants, or only one of them would change.
        Var* whenTrue = last->prev;
        if (!whenTrue->IsConstant() || !whenTrue->prev || whenTrue->prev->op != kOpQuestion) return false;
        whenTrue->value += k;
        last->value += k;
        kind = kVarPhraseSplit;
        return true;
    }
    if (!IsComparison()) return false;
    Append(kOpQuestion, k + 1);
    Append(kOpColon, k);
    kind = kVarPhraseSplit;
    return true;
}
