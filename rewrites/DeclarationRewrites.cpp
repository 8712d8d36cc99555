#include "rewrites/DeclarationRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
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

namespace {

// The call of a line that is one method call on an object reached with ".",
// and that object's phrase; null when the line is no such call.
vCppFunctionCall* ObjectMethodCall(vPhraseList& phrases, vCppVariable** object) {
    if (phrases.Count() != 1) return nullptr;
    vCppFunctionCall* call = AsCall(phrases.At(0));
    if (!call || !call->calleeExpression) return nullptr;
    vPhraseList* callee = PhraseListOf(call->calleeExpression->var);
    if (!callee || callee->Count() != 3) return nullptr;
    vCppVariable* target = AsVariable(callee->At(0));
    vPhrase* dot = callee->At(1);
    if (!target || dot->kind != kPhraseOperator || static_cast<vCppOperator*>(dot)->code != kCppDot) return nullptr;
    *object = target;
    return call;
}

// The object's phrase and a plain call of the same name take the method
// call's place; the call keeps its arguments.
void SplitMethodCall(vPhraseList& phrases, vCppFunctionCall& call, vCppVariable& object) {
    auto* plain = new vCppFunctionCall(call.inlineId);
    plain->name = call.name;
    plain->callee = call.callee;
    for (vPhrase* argument : call.arguments) {
        argument->AddRef();
        plain->arguments.push_back(argument);
    }
    object.AddRef();
    phrases.RemoveAt(0);
    phrases.Append(&object);
    phrases.Append(KeywordPhrase(kCppDot));
    phrases.Append(plain);
}

}  // namespace

bool SplitObjectLifetimeCalls(StatementList& code) {
    bool changed = false;
    for (StatementLine& line : code.lines) {
        if (!line.phrases) continue;
        vCppVariable* target = nullptr;
        vCppFunctionCall* call = ObjectMethodCall(*line.phrases, &target);
        if (!call || !(IsConstructorCall(*call, ObjectClassName(*target)) || IsDestructorCall(*call))) continue;
        SplitMethodCall(*line.phrases, *call, *target);
        changed = true;
    }
    return changed;
}
