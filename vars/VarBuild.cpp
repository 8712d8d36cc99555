// Building chains: appending operators and operands, parentheses and
// brackets, removing the last element, and the conditional forms the tracer
// makes of set-on-condition idioms.
#include <string>

#include "support/RecordPool.h"
#include "symbols/vMsSymType.h"
#include "vars/Var.h"
#include "vars/VarGroup.h"

bool NeedsParentheses(int outer, int inner, bool rightOperand) {
    int p = VarOperatorPrecedence(outer);
    int q = VarOperatorPrecedence(inner);
    if (p != q) return p > q;
    // On the right only a sum regroups freely (in wrapping arithmetic) and a
    // product only with a product: a * (b / c) is not a * b / c.
    if (rightOperand) return outer != kOpAdd && !(outer == kOpMul && inner == kOpMul);
    return inner != kOpAdd && inner != kOpMul;
}

void Var::MakeGroup() {
    Var inner(std::move(*this));  // this element is fresh now; `prev` stays
    name.clear();
    kind = kVarName;
    typeRef = inner.typeRef;
    dataType = inner.dataType;
    entity = inner.entity;
    conditionState = inner.conditionState;
    state = kVarBuilt;
    phrase = new VarGroup(std::move(inner));
}

void Var::Enclose() {
    if (prefixOp == kOpNone) {
        Wrap();
        return;
    }
    MakeGroup();
    phrase->Wrap();
}

void Var::AppendPrefix(int unary) {
    if (prefixOp != kOpNone) {
        // The slot is taken: the prefixed chain becomes a group of its own.
        MakeGroup();
        phrase->Wrap();
    } else if (NeedsParenthesesAsOperand()) {
        Wrap();
    } else if (!next && phrase && kind != kVarCall && kind != kVarPhraseSplit) {
        // A leaf standing for a phrase list (a split expression, a group):
        // the prefix applies to all of it. Calls need nothing; a conditional
        // leaf at the start of a line is bracketed when printed.
        phrase->Wrap();
    }
    prefixOp = unary;
    state = kVarBuilt;
}

void Var::AppendPostfix(int unary) {
    Last()->postfixOp = unary;
    state = kVarBuilt;
}

namespace {

// A conditional leaf (a ?: held as a phrase list) is bracketed when printed
// only at the start of a line; joined to anything it is bracketed here.
void EncloseConditionalLeaf(Var& head) {
    if (head.kind == kVarPhraseSplit && head.phrase && !head.next) head.phrase->Wrap();
}

}  // namespace

void Var::AppendChain(int binary, Var* operandHead) {
    const Var* mine = MainOperator(true);
    if (operandHead->NeedsParenthesesAsRightOperandOf(binary)) operandHead->Enclose();
    else EncloseConditionalLeaf(*operandHead);
    if (mine && NeedsParentheses(binary, mine->op, false)) Enclose();
    else EncloseConditionalLeaf(*this);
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
    // A structure or array meant as a whole object stays whole.
    vSymType* type = copy->typeRef.type;
    if (type && !copy->wholeObject) {
        if (type->IsUDT()) {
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

// The constant k of a value `v - k` whose subtraction is its top-level
// operator (so the value is nonzero exactly when v != k); null otherwise.
Var* SubtractedConstant(Var& chain) {
    Var* last = chain.Last();
    if (last == &chain || !last->IsConstant() || last->prev->op != kOpSub) return nullptr;
    return chain.RootOperator() == last->prev ? last : nullptr;
}

// A condition `v - k` stands for `v != k`.
void PrepareCondition(Var& condition) {
    if (Var* k = SubtractedConstant(condition)) k->prev->op = kOpNotEqual;
}

}  // namespace

void Var::MakeConditional(const Var& a) {
    bool swap = false;
    if (conditionState == kCondInverted) {
        // The comparison was inverted when the idiom began. A decrement then
        // left `c - 1`, which stands for -c (0 or -1): masked, `c ? a : 0`.
        // A negation left `c` alone, which stands for c - 1: masked,
        // `c ? 0 : a`.
        Var* k = SubtractedConstant(*this);
        if (k && k->value == 1) RemoveLast();
        else swap = true;
    } else {
        PrepareCondition(*this);
    }
    if (swap) {
        Append(kOpQuestion, 0);
        Append(kOpColon, a);
    } else {
        Append(kOpQuestion, a);
        Append(kOpColon, 0);
    }
    kind = kVarPhraseSplit;
}

void Var::MakeConditional(int32_t i, int32_t j) {
    PrepareCondition(*this);
    Append(kOpQuestion, i);
    Append(kOpColon, j);
    kind = kVarPhraseSplit;
}

bool Var::AddToConditional(int32_t k) {
    Var* last = Last();
    if (last != this && last->IsConstant() && last->prev->op == kOpColon && RootOperator() == last->prev) {
        // Both arms must be constants, or only one of them would change.
        Var* whenTrue = last->prev;
        if (!whenTrue->IsConstant() || !whenTrue->prev || whenTrue->prev->op != kOpQuestion) return false;
        // Machine arithmetic: a constant from the image wraps, it never overflows.
        whenTrue->value = int32_t(uint32_t(whenTrue->value) + uint32_t(k));
        last->value = int32_t(uint32_t(last->value) + uint32_t(k));
        kind = kVarPhraseSplit;
        return true;
    }
    // Only a comparison is a condition here: `x - 5` plus 3 is no boolean.
    if (!IsComparison()) return false;
    Append(kOpQuestion, int32_t(uint32_t(k) + 1u));
    Append(kOpColon, k);
    kind = kVarPhraseSplit;
    return true;
}
