#include "rewrites/TemporaryRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "symbols/vSymType.h"
#include "vars/Var.h"

namespace {

// The function type of a callee symbol: the symbol itself, its type, or the
// pointee of a function pointer.
vSymType* CalleeSignature(vSymType* callee) {
    for (int hops = 0; callee && hops < 4; ++hops) {
        if (callee->tag == kTagFunctionType) return callee;
        callee = callee->GetType();
    }
    return nullptr;
}

bool IsIncrementOf(vPhraseList& phrases, const std::string& name, int* postfix) {
    std::string exact = name;
    if (AssignmentPattern(phrases, exact, NameMatch::kExact).code != kUseUpdate) return false;
    *postfix = IsIncrement(phrases);
    return *postfix != kOpNone;
}

}  // namespace

vCppVariable* VariablePhrase(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseVariable ? static_cast<vCppVariable*>(phrase) : nullptr;
}

vCppFunctionCall* CallPhrase(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseCall ? static_cast<vCppFunctionCall*>(phrase) : nullptr;
}

vPhraseList* NestedList(Var& element) {
    if (!element.phrase && element.phraseSource) element.phrase = element.phraseSource->MakePhraseList();
    return PhraseListOf(element);
}

void MarkListStale(vPhraseList& phrases) {
    for (vPhrase* phrase : phrases.phrases) {
        if (vCppVariable* variable = VariablePhrase(phrase)) {
            variable->buffer.clear();
            variable->stale = 1;
        }
    }
}

bool IsConstructorCall(const vCppFunctionCall& call, const std::string& objectClass) {
    if (IsConstructorName(call.name, objectClass)) return true;
    // The symbol of a member function carries its qualified name.
    return call.callee && call.callee->tag != kTagFunctionType && IsConstructorName(call.callee->GetName(), "");
}

bool ReturnsStructureByValue(const vCppFunctionCall& call) {
    vSymType* signature = CalleeSignature(call.callee);
    vSymType* returned = signature ? signature->GetType() : nullptr;
    // A pointer or a reference is no UDT; a typedef answers for what it names.
    return returned && returned->IsUDT();
}

bool MakesObject(const vCppFunctionCall& call, const std::string& objectClass) {
    return IsConstructorCall(call, objectClass) || ReturnsStructureByValue(call);
}

namespace {

void SubstituteElement(vPhraseList& value, Var& target) {
    if (value.Count() == 1) {
        vPhrase* only = value.At(0);
        if (vCppVariable* variable = VariablePhrase(only)) {
            target.Substitute(variable->var);
            return;
        }
        if (only->kind == kPhraseCall) {
            // The call's own expression, made apart: it replaces the whole
            // Var it is given, which here is one element inside a chain.
            Var call;
            only->ToVar(call);
            target.Substitute(call);
            return;
        }
    }
    Var element("phrase", kVarName);
    element.state = kVarSet;
    auto* copy = static_cast<vPhraseList*>(value.Copy());
    copy->semicolon = 0;
    copy->lineMark = kLinePlain;
    copy->label = -1;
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
    vCppFunctionCall* call = CallPhrase(phrases.At(0));
    if (!call || call->arguments.size() != 1 || !IsConstructorCall(*call, objectClass)) return false;
    vPhrase* argument = call->arguments[0];
    // The parameter's type when the callee is known, else the value's own.
    vSymType* type = nullptr;
    if (vCppVariable* variable = VariablePhrase(argument)) type = variable->typeHint.type ? variable->typeHint.type
                                                                                          : variable->var.Type();
    if (!type || type->IsBasic()) return false;
    argument->AddRef();  // the call releases its arguments with itself
    phrases.RemoveAt(0);
    phrases.InsertAt(0, argument);
    return true;
}

bool DropTempPrefix(vPhraseList& phrases) {
    if (phrases.Count() < 3) return false;
    vCppVariable* variable = VariablePhrase(phrases.At(0));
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
    vCppVariable* y = value.Count() == 1 ? VariablePhrase(value.At(0)) : nullptr;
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
