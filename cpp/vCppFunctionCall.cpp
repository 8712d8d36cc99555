#include "cpp/vCppFunctionCall.h"

#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "symbols/vSymType.h"

vCppFunctionCall::vCppFunctionCall(int32_t inlineId)
    : vPhrase(kPhraseCall), inlineId(inlineId), calleeExpression(new vCppVariable) {}

vCppFunctionCall::~vCppFunctionCall() {
    for (vPhrase* argument : arguments) argument->Release();
    calleeExpression->Release();
}

std::string vCppFunctionCall::Text() {
    std::string text;
    if (inlineId != 0) text = name;
    else if (calleeExpression->var.state != kVarEmpty) text = calleeExpression->Text();
    else if (!noName) text = name;
    text += '(';
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ", ";
        text += arguments[i]->Text();
    }
    return text + ')';
}

void vCppFunctionCall::ToVar(Var& var) {
    Var call("func", kVarCall);
    // The call's type is its signature, whose return type agreement reads.
    if (callee) {
        vSymType* signature = callee->tag == kTagFunctionType ? callee : callee->GetType();
        if (signature && signature->tag == kTagFunctionType) call.typeRef = TypeRef{signature, callee, -1};
    }
    auto* list = new vPhraseList;
    AddRef();
    list->Append(this);
    call.phrase = list;
    var = std::move(call);
}

int vCppFunctionCall::Refresh() {
    int changed = calleeExpression->Refresh();
    for (vPhrase* argument : arguments) changed |= argument->Refresh();
    return changed;
}

int vCppFunctionCall::Prepare() {
    for (vPhrase* argument : arguments) argument->Prepare();
    return 0;
}

int vCppFunctionCall::SimplifyThis() {
    int changed = 0;
    for (vPhrase* argument : arguments) changed |= argument->SimplifyThis();
    return changed;
}

int vCppFunctionCall::FindVariable(const std::string& variableName, Var** found) {
    if (calleeExpression->var.state != kVarEmpty && calleeExpression->FindVariable(variableName, found)) return 1;
    for (vPhrase* argument : arguments)
        if (argument->FindVariable(variableName, found)) return 1;
    *found = nullptr;
    return 0;
}
