// The statements of the function being compiled and the lines they emit.
// Node compilation appends statements to `pending` at the current `level`;
// when compiling is done every statement emits its lines, which the rewrite
// passes work on and the function writer prints.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cpp/vCppExp.h"

class vPhraseList;

// One line: its depth, the instruction range of its statement and its
// phrases (one reference, released with the line).
struct StatementLine {
    int32_t depth = 0;
    int32_t start = 0;
    int32_t end = -1;
    vPhraseList* phrases = nullptr;
};

class StatementList {
public:
    StatementList();
    StatementList(const StatementList&) = delete;
    StatementList& operator=(const StatementList&) = delete;
    ~StatementList();

    // --- statements ---------------------------------------------------------
    // Depth := level; the range; the pending label when it is due at this
    // position. Then appended.
    void AddStatement(std::unique_ptr<vCppExp> statement, int32_t start, int32_t end);
    // Takes the last pending statement off the list (null when empty).
    std::unique_ptr<vCppExp> TakeLast();
    vCppExp* Last() const { return pending.empty() ? nullptr : pending.back().get(); }
    int32_t PendingCount() const { return int32_t(pending.size()); }
    // Keeps a statement taken off the list alive until the lines are cleared:
    // values elsewhere may still print through it.
    void Retire(std::unique_ptr<vCppExp> statement);

    // --- lines --------------------------------------------------------------
    // Empties the lines; every pending statement emits its lines in order;
    // `pending` is emptied.
    void EmitPending();
    // A new line after `insertAt`, which becomes the new line. Takes over the
    // caller's reference to `phrases`.
    void AppendLine(int32_t depth, int32_t start, int32_t end, vPhraseList* phrases);
    void ClearLines();
    // Clears statements, lines and the compile state.
    void Clear();

    std::vector<std::unique_ptr<vCppExp>> pending;
    std::vector<std::unique_ptr<vCppExp>> retired;
    int32_t level = 0;
    // The post-increment pairing: the pending length at which the next
    // statement takes `pendingLabel` as its label (-1: none due).
    int32_t pendingLabelAt = -1;
    int32_t pendingLabel = 0;

    std::list<StatementLine> lines;
    std::list<StatementLine>::iterator insertAt;  // lines.end(): before the first line
};

// The text of one line; a `for` header consumes the lines of its parts.
// `next` receives the line after the last one consumed.
std::string LineText(std::list<StatementLine>::const_iterator line, std::list<StatementLine>::const_iterator end,
                     std::list<StatementLine>::const_iterator* next);
