#include "rewrites/DeclarationRewrites.h"

#include "cpp/Phrases.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vPhraseList.h"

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
