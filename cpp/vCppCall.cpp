#include "cpp/vCppCall.h"

vCppCall::vCppCall(int32_t inlineId, CppName* callee, int32_t extra)
    : vCppExp(kStmtCall), inlineId(inlineId), callee(callee), extra(extra) {}

vCppCall::~vCppCall() {
    for (Var* argument : arguments) delete argument;
}

void vCppCall::Emit(StatementList&) {}

void vCppCall::BuildPhrases(int32_t) {}

VarPhraseList* vCppCall::MakePhraseList() { return nullptr; }
