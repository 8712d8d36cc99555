/*
 * Renders one call phrase as the callee text followed by the argument list. Refresh, Prepare,
 * SimplifyThis and FindVariable are forwarded to the arguments, and Refresh and FindVariable also
 * reach the callee expression. ToVar wraps this phrase in a one-phrase list so that the call can
 * stand as an operand of an expression.
 */
#include "cpp/vCppFunctionCall.h"

#include "cpp/PhraseArguments.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "symbols/vSymType.h"

vCppFunctionCall::vCppFunctionCall(int32_t inlineId)
    : vPhrase(kPhraseCall), inlineId(inlineId), calleeExpression(new vCppVariable) {}

vCppFunctionCall::~vCppFunctionCall() {
    ReleaseArguments(arguments);
    calleeExpression->Release();
}

std::string vCppFunctionCall::Text() {
    std::string text;
    // The callee text is chosen in this order: an inline routine always prints its name; otherwise
    // a non-empty callee expression prints; otherwise the name prints unless noName is set, which
    // leaves only the argument list.
    if (inlineId != 0) text = name;
    else if (calleeExpression->var.state != kVarEmpty) text = calleeExpression->Text();
    else if (!noName) text = name;
    return text + ArgumentListText(arguments);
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

int vCppFunctionCall::Refresh() { return calleeExpression->Refresh() | RefreshArguments(arguments); }

int vCppFunctionCall::Prepare() {
    PrepareArguments(arguments);
    return 0;
}

int vCppFunctionCall::SimplifyThis() { return SimplifyThisArguments(arguments); }

int vCppFunctionCall::FindVariable(const std::string& variableName, Var** found) {
    if (calleeExpression->var.state != kVarEmpty && calleeExpression->FindVariable(variableName, found)) return 1;
    return FindVariableInArguments(arguments, variableName, found);
}
