#include "rewrites/TemporaryRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "symbols/vSymType.h"
#include "vars/Var.h"

namespace {

bool IsIncrementOf(vPhraseList& phrases, const std::string& name, int* postfix) {
    std::string exact = name;
    if (AssignmentPattern(phrases, exact, NameMatch::kExact).code != kUseUpdate) return false;
    *postfix = IsIncrement(phrases);
    return *postfix != kOpNone;
}

}  // namespace

void MarkListStale(vPhraseList& phrases) {
    for (vPhrase* phrase : phrases.phrases) {
        if (vCppVariable* variable = AsVariable(phrase)) {
            variable->buffer.clear();
            variable->stale = 1;
        }
    }
}

namespace {

// An operator of the list outside all its brackets (an operator phrase
// that joins two operands, or a variable whose chain has one).
bool HasTopLevelOperator(const vPhraseList& list) {
    int32_t depth = 0;
    for (vPhrase* phrase : list.phrases) {
        if (phrase->kind == kPhrasePunctuator) {
            auto* punctuator = static_cast<vCppPunctuator*>(phrase);
            if (punctuator->IsOpening()) depth += punctuator->Count();
            if (punctuator->IsClosing()) depth -= punctuator->Count();
            continue;
        }
        if (depth != 0) continue;
        if (phrase->kind == kPhraseOperator && static_cast<vCppOperator*>(phrase)->infix) return true;
        if (vCppVariable* variable = AsVariable(phrase); variable && variable->var.HasTopLevelOperator())
            return true;
    }
    return false;
}

// An operator other than an accessor joins the element to a neighbour.
bool JoinedByOperator(const Var& element) {
    const bool left = element.prev && element.prev->op != kOpNone && !IsAccessorOperator(element.prev->op);
    const bool right = element.op != kOpNone && !IsAccessorOperator(element.op);
    return left || right;
}

// Brackets that the substitution put around a list holding one call alone:
// a call binds as tightly as any operand.
void UnwrapSingleCall(Var& element) {
    vPhraseList* list = PhraseListOf(element);
    if (!list || list->Count() != 3 || !list->IsWrapped() || list->At(1)->kind != kPhraseCall) return;
    auto* open = static_cast<vCppPunctuator*>(list->At(0));
    auto* close = static_cast<vCppPunctuator*>(list->At(2));
    if (open->Count() == 1 && close->Count() == 1) list->StripOuter();
}

void SubstituteVariable(const Var& value, Var& target) {
    // A conditional binds more loosely than any operator next to it, which
    // the precedence of " ? " does not tell the substitution.
    const bool splitList = value.kind == kVarPhraseSplit && dynamic_cast<vPhraseList*>(value.phrase);
    const bool leftJoined = target.prev && target.prev->op != kOpNone && !IsAccessorOperator(target.prev->op);
    if ((value.IsConditional() || splitList) && JoinedByOperator(target) && !(splitList && leftJoined)) {
        Var enclosed = value;
        enclosed.Enclose();
        target.Substitute(enclosed);
        return;
    }
    target.Substitute(value);
    UnwrapSingleCall(target);
}

void SubstituteElement(vPhraseList& value, Var& target) {
    if (value.Count() == 1) {
        vPhrase* only = value.At(0);
        if (vCppVariable* variable = AsVariable(only)) {
            SubstituteVariable(variable->var, target);
            return;
        }
        if (only->kind == kPhraseCall) {
            // The call's own expression, made apart: it replaces the whole
            // Var it is given, which here is one element inside a chain.
            Var call;
            only->ToVar(call);
            target.Substitute(call);
            UnwrapSingleCall(target);
            return;
        }
    }
    // Several phrases: one element holding them. The substitution brackets
    // no such element, so an operator among the phrases gets its brackets
    // here when the element has neighbours (new bracket phrases: the
    // phrases themselves are shared with the assignment's line).
    auto* copy = new vPhraseList;
    const bool bracket = (target.prev || target.op != kOpNone) && HasTopLevelOperator(value);
    if (bracket) copy->Append(new vCppPunctuator(kPunctOpen, 1));
    copy->AppendAll(value);
    if (bracket) copy->Append(new vCppPunctuator(kPunctClose, 1));
    Var element("phrase", kVarName);
    element.state = kVarSet;
    element.phrase = copy;
    target.Substitute(element);
}

}  // namespace

void SubstituteInto(vPhraseList& value, Var& target) {
    // The head of a longer chain carries the type of the whole chain (a
    // pointer read through `t[0]` keeps its pointer as owner, which the
    // dereference rewrite reads): the value takes the place, not the type.
    const bool chainHead = !target.prev && target.next;
    const TypeRef chainType = target.typeRef;
    SubstituteElement(value, target);
    if (chainHead) target.typeRef = chainType;
}

bool CollapseCopy(vPhraseList& phrases, const std::string& objectClass) {
    if (phrases.Count() == 0) return false;
    vCppFunctionCall* call = AsCall(phrases.At(0));
    if (!call || call->arguments.size() != 1 || !IsConstructorCall(*call, objectClass)) return false;
    vPhrase* argument = call->arguments[0];
    // The parameter's type when the callee is known, else the value's own.
    vSymType* type = nullptr;
    if (vCppVariable* variable = AsVariable(argument)) type = variable->typeHint.type ? variable->typeHint.type
                                                                                          : variable->var.Type();
    if (!type || type->IsBasic()) return false;
    argument->AddRef();  // the call releases its arguments with itself
    phrases.RemoveAt(0);
    phrases.InsertAt(0, argument);
    return true;
}

bool DropTempPrefix(vPhraseList& phrases) {
    if (phrases.Count() < 3) return false;
    vCppVariable* variable = AsVariable(phrases.At(0));
    vPhrase* second = phrases.At(1);
    if (!variable || second->kind != kPhraseOperator) return false;
    const int op = static_cast<vCppOperator*>(second)->code;
    const std::string text = variable->Text();
    const bool temporary = text.rfind("__$Var", 0) == 0 && (op == kCppAssign || op == kCppDot);
    const bool stackBlock = text == "__$VarStack" && op == kCppArrow;
    if (!temporary && !stackBlock) return false;
    StripAssignPrefix(phrases);
    return true;
}

bool PostIncrementFold(StatementList& code, LineIter from, vPhraseList& value, LineIter until,
                       const std::function<void(LineIter)>& removing) {
    vCppVariable* y = value.Count() == 1 ? AsVariable(value.At(0)) : nullptr;
    if (!y || y->var.Last()->postfixOp != kOpNone) return false;
    const std::string name = y->Text();
    LineList& lines = code.lines;
    for (LineIter line = NextLine(lines, from); line != lines.end() && line != until; ++line) {
        int postfix = kOpNone;
        if (!line->phrases || !IsIncrementOf(*line->phrases, name, &postfix)) continue;
        removing(line);
        RemoveLine(code, line);
        Var incremented = y->var;
        incremented.AppendPostfix(postfix);
        const TypeRef hint = y->typeHint;
        value.RemoveAt(0);  // may release y
        value.Append(new vCppVariable(incremented, hint));
        return true;
    }
    return false;
}
