/*
 * Statements wait in `pending`, emit their lines through AppendLine, then move to `retired`, so
 * phrases printing through them stay valid until Clear. Lines own their phrase lists, and
 * ClearLines frees them.
 */
#include "cpp/StatementList.h"

#include "cpp/vPhraseList.h"

StatementList::StatementList() : insertAt(lines.end()) {}

StatementList::~StatementList() { Clear(); }

void StatementList::AddStatement(std::unique_ptr<vCppExp> statement, int32_t start, int32_t end) {
    statement->Depth = level;
    statement->Start = start;
    statement->End = end;
    // The label is due when this statement's index in pending equals pendingLabelAt; it is then
    // consumed.
    if (pendingLabelAt == PendingCount()) {
        statement->Label = pendingLabel;
        pendingLabelAt = -1;
    }
    pending.push_back(std::move(statement));
}

std::unique_ptr<vCppExp> StatementList::TakeLast() {
    if (pending.empty()) return nullptr;
    std::unique_ptr<vCppExp> last = std::move(pending.back());
    pending.pop_back();
    return last;
}

void StatementList::Retire(std::unique_ptr<vCppExp> statement) { retired.push_back(std::move(statement)); }

void StatementList::EmitPending() {
    ClearLines();
    for (auto& statement : pending) statement->Emit(*this);
    for (auto& statement : pending) retired.push_back(std::move(statement));
    pending.clear();
}

void StatementList::AppendLine(int32_t depth, int32_t start, int32_t end, vPhraseList* phrases) {
    // With insertAt at end, the line goes first. Otherwise it goes right after insertAt, so
    // successive appends stay in order after the insertion point.
    auto where = insertAt == lines.end() ? lines.begin() : std::next(insertAt);
    insertAt = lines.insert(where, StatementLine{depth, start, end, phrases});
}

void StatementList::ClearLines() {
    for (StatementLine& line : lines) delete line.phrases;
    lines.clear();
    // The insertion point is reset because its line no longer exists.
    insertAt = lines.end();
}

void StatementList::Clear() {
    ClearLines();
    pending.clear();
    retired.clear();
    level = 0;
    pendingLabelAt = -1;
    pendingLabel = 0;
}
