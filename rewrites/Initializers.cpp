#include "rewrites/Initializers.h"

#include <string>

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

// `this->m...` names the member alone: the head and its accessor go.
void DropThisHead(vCppVariable& target) {
    Var& head = target.var;
    const bool throughThis = head.kind == kVarThis || head.name == "this";
    if (!throughThis || !head.next || (head.op != kOpArrow && head.op != kOpDot)) return;
    if (head.prefixOp != kOpNone || head.postfixOp != kOpNone) return;
    Var member(*head.next);
    head = std::move(member);
    target.buffer.clear();
    target.stale = 1;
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

void SetInitializers(CppName& prototype, vPhraseList* list) {
    SetCppInitializerHandlers(ListText, ReleaseList);
    if (prototype.initializers) ReleaseList(prototype.initializers);
    prototype.initializers = list;
}
