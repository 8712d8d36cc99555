/*
 * Shared helpers for statements. Each line goes to the StatementList with the statement's depth
 * and its Start..End instruction range. The line passed on is the one CopyPhrases builds, not
 * Phrases itself, which the statement releases when it is destroyed.
 */
#include "cpp/vCppExp.h"

#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vPhraseList.h"

vCppExp::vCppExp(int32_t kind) : Kind(kind), Phrases(new vPhraseList) {}

vCppExp::~vCppExp() { delete Phrases; }

void AppendStatementLine(StatementList& lines, const vCppExp& statement, int32_t depth, vPhraseList* phrases) {
    lines.AppendLine(depth, statement.Start, statement.End, phrases);
}

vPhraseList* EmitPhrases(StatementList& lines, vCppExp& statement, bool semicolon) {
    vPhraseList* line = CopyPhrases(*statement.Phrases);
    line->semicolon = semicolon ? 1 : 0;
    AppendStatementLine(lines, statement, statement.Depth, line);
    return line;
}

// Whatever the statement held is cleared, so the emitted line is the lone keyword.
void EmitKeywordLine(StatementList& lines, vCppExp& statement, int code, bool semicolon) {
    statement.Phrases->Clear();
    statement.Phrases->Append(KeywordPhrase(code));
    EmitPhrases(lines, statement, semicolon);
}

void AppendLabel(vPhraseList& list, int32_t number) {
    list.Append(new vCppLabels(number));
    list.Append(new vCppPunctuator(kPunctColon));
}
