#include "rewrites/DeclarationRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/TemporaryRewrites.h"

void MakeDeclaration(vPhraseList& phrases, vSymType* type) {
    phrases.InsertAt(0, new vCppDeclare(type));
    // Now: type, target, operator, right side.
    if (phrases.Count() < 4 || phrases.At(2)->kind != kPhraseOperator) return;
    if (static_cast<vCppOperator*>(phrases.At(2))->code != kCppDot) return;
    if (phrases.At(3)->kind != kPhraseCall) return;
    auto* call = static_cast<vCppFunctionCall*>(phrases.At(3));
    if (call->arguments.empty()) {
        phrases.RemoveAt(3);
        phrases.RemoveAt(2);
    } else if (call->arguments.size() == 1) {
        vPhrase* argument = call->arguments.front();
        argument->AddRef();  // outlives the call it is taken from
        phrases.RemoveAt(3);
        phrases.InsertAt(3, argument);
        phrases.RemoveAt(2);
        phrases.InsertAt(2, InfixPhrase(kCppAssign));
    } else {
        call->noName = 1;  // only the argument list prints
        phrases.RemoveAt(2);
    }
}

bool SplitObjectConstruction(vPhraseList& phrases, const std::string& object, const std::string& objectClass) {
    if (phrases.Count() != 1) return false;
    vCppFunctionCall* call = CallPhrase(phrases.At(0));
    if (!call || !call->calleeExpression || !IsConstructorCall(*call, objectClass)) return false;
    vPhraseList* callee = PhraseListOf(call->calleeExpression->var);
    if (!callee || callee->Count() != 3) return false;
    vCppVariable* target = VariablePhrase(callee->At(0));
    vPhrase* dot = callee->At(1);
    if (!target || target->Text() != object || dot->kind != kPhraseOperator ||
        static_cast<vCppOperator*>(dot)->code != kCppDot)
        return false;
    // The object's phrase and a plain call of the same name take the
    // method call's place; the call keeps its arguments.
    auto* construction = new vCppFunctionCall(call->inlineId);
    construction->name = call->name;
    construction->callee = call->callee;
    for (vPhrase* argument : call->arguments) {
        argument->AddRef();
        construction->arguments.push_back(argument);
    }
    target->AddRef();
    phrases.RemoveAt(0);
    phrases.Append(target);
    phrases.Append(KeywordPhrase(kCppDot));
    phrases.Append(construction);
    return true;
}
