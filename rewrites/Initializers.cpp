#include "rewrites/Initializers.h"

#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "vars/Var.h"

namespace {

std::string ListText(const void* list) {
    // Printing settles cached texts, which is why the list is not const.
    return static_cast<vPhraseList*>(const_cast<void*>(list))->Text();
}

void ReleaseList(void* list) { delete static_cast<vPhraseList*>(list); }

// `this->m...`: a member reached through `this`. The head may carry the
// kind of a method's object, so it is recognised by its name as well.
bool ReachedThroughThis(const Var& head) {
    const bool isThis = head.kind == kVarThis || head.name == "this";
    return isThis && head.next && (head.op == kOpArrow || head.op == kOpDot) && head.prefixOp == kOpNone &&
           head.postfixOp == kOpNone;
}

// `this->m...` names the member alone: the head and its accessor go.
void DropThisHead(vCppVariable& target) {
    Var& head = target.var;
    if (!ReachedThroughThis(head)) return;
    Var member(*head.next);
    head = std::move(member);
    target.buffer.clear();
    target.stale = 1;
}

// "(", the arguments separated by ", ", ")", each argument with a reference
// of the list.
void AppendArguments(vPhraseList& list, const std::vector<vPhrase*>& arguments) {
    list.Append(new vCppPunctuator(kPunctOpen, 1));
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) list.Append(new vCppPunctuator(kPunctComma));
        arguments[i]->AddRef();
        list.Append(arguments[i]);
    }
    list.Append(new vCppPunctuator(kPunctClose, 1));
}

}  // namespace

void ToInitializer(vPhraseList& phrases, bool constructor) {
    if (phrases.Count() < 3) return;
    if (phrases.At(0)->kind == kPhraseVariable) DropThisHead(*static_cast<vCppVariable*>(phrases.At(0)));
    phrases.RemoveAt(1);
    phrases.InsertAt(1, new vCppPunctuator(kPunctOpen, 1));
    if (constructor && phrases.At(2)->kind == kPhraseCall) {
        // The call's arguments take its place, each with a reference of the list.
        auto* call = static_cast<vCppFunctionCall*>(phrases.At(2));
        int at = 3;
        for (size_t i = 0; i < call->arguments.size(); ++i) {
            if (i) phrases.InsertAt(at++, new vCppPunctuator(kPunctComma));
            call->arguments[i]->AddRef();
            phrases.InsertAt(at++, call->arguments[i]);
        }
        phrases.RemoveAt(2);
    }
    phrases.Append(new vCppPunctuator(kPunctClose, 1));
}

vPhraseList* MemberInitializer(vCppFunctionCall& call) {
    vPhraseList* callee = PhraseListOf(call.calleeExpression->var);
    if (!callee || callee->Count() == 0 || callee->At(0)->kind != kPhraseVariable) return nullptr;
    auto* object = static_cast<vCppVariable*>(callee->At(0));
    if (!ReachedThroughThis(object->var)) return nullptr;
    auto* entry = new vPhraseList;
    object->AddRef();
    entry->Append(object);
    DropThisHead(*object);
    AppendArguments(*entry, call.arguments);
    return entry;
}

void SetInitializers(CppName& prototype, vPhraseList* list) {
    SetCppInitializerHandlers(ListText, ReleaseList);
    if (prototype.initializers) ReleaseList(prototype.initializers);
    prototype.initializers = list;
}
