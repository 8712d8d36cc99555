/*
 * Emits a call statement as one line and hands uses of its value their own copy of the call
 * expression. The line is an optional prefix, then the call expression that BuildPhrases puts into
 * Phrases, then `+ 1` when plusOne is set on a strlen inline. MakePhraseList builds Phrases first
 * only when it is still empty.
 */
#include "cpp/vCppCall.h"

#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "ir/vCall.h"
#include "operands/OperandFacts.h"

vCppCall::vCppCall(int32_t inlineId, CppName* callee, int32_t extra)
    : vCppExp(kStmtCall), inlineId(inlineId), callee(callee), extra(extra) {}

vCppCall::~vCppCall() {
    for (Var* argument : arguments) delete argument;
}

void vCppCall::Emit(StatementList& lines) {
    BuildPhrases(0);
    auto* line = new vPhraseList;
    // The prefixes exclude one another and are tried in this order: a tail call's `return `, then
    // a register result, then a result variable that is not empty.
    if (returns) {
        line->Append(KeywordPhrase(kCppReturn));
        line->Append(new vCppPunctuator(kPunctBlank));
    } else if (resultToRegister) {
        line->Append(new vCppVariable(RegisterName(resultRegister), kVarRegister));
        line->Append(InfixPhrase(kCppAssign));
    } else if (hasResult && result.state != kVarEmpty) {
        AppendVariable(*line, result);
        line->Append(InfixPhrase(kCppAssign));
    }
    line->AppendAll(*Phrases);
    if (plusOne && inlineId == kInlineStrlen) {
        line->Append(InfixPhrase(kCppAdd));
        AppendVariable(*line, Var(1));
    }
    line->semicolon = 1;
    AppendStatementLine(lines, *this, Depth, line);
}

VarPhraseList* vCppCall::MakePhraseList() {
    if (Phrases->Count() == 0) BuildPhrases(0);
    auto* list = new vPhraseList;
    list->AppendAll(*Phrases);
    return list;
}
