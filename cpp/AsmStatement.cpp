// An inline-assembler block: "_asm", then one line per instruction one level
// deeper; a jump to an instruction of the block jumps to a label line put in
// front of that instruction.
#include <set>
#include <vector>

#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppAsmCode.h"
#include "cpp/vCppExp.h"

namespace {

// Labels the jumps whose target is an instruction of the block. Entry k of
// the instructions is instruction `first` + k of the function, and a label
// is numbered by the instruction it stands before. Answers the numbers of
// the instructions that need a label line.
std::set<int32_t> LabelInnerJumps(std::vector<AsmEntry>& entries, int32_t first) {
    std::vector<uint32_t> addresses;
    for (const AsmEntry& entry : entries)
        if (entry.instruction) addresses.push_back(entry.instruction->ea());
    std::set<int32_t> targets;
    for (AsmEntry& entry : entries) {
        if (!entry.instruction || !entry.instruction->IsJumpWithCodeTarget()) continue;
        uint32_t target = OperandAddress(entry.instruction->ops[0]);
        for (size_t k = 0; k < addresses.size(); ++k) {
            if (addresses[k] != target) continue;
            entry.label = first + int32_t(k);
            targets.insert(entry.label);
            break;
        }
    }
    return targets;
}

void AppendAsmLine(StatementList& lines, const vCppExp& statement, int32_t depth, vPhraseList* line) {
    line->lineMark = kLineAsm;
    AppendStatementLine(lines, statement, depth, line);
}

void AppendLabelLine(StatementList& lines, const vCppExp& statement, int32_t number) {
    auto* line = new vPhraseList;
    AppendLabel(*line, number);
    AppendAsmLine(lines, statement, statement.Depth, line);
}

}  // namespace

vCppAsm::vCppAsm() : vCppExp(kStmtAsm) {}

void vCppAsm::Emit(StatementList& lines) {
    EmitKeywordLine(lines, *this, kCppAsm, false);
    std::vector<AsmEntry> entries = Entries;
    std::set<int32_t> targets = LabelInnerJumps(entries, Start);
    int32_t number = Start;
    for (AsmEntry& entry : entries) {
        if (!entry.instruction) {
            AppendLabelLine(lines, *this, entry.label);
            continue;
        }
        if (targets.count(number)) AppendLabelLine(lines, *this, number);
        ++number;
        auto* line = new vPhraseList;
        line->Append(new vCppAsmCode(std::move(entry)));
        AppendAsmLine(lines, *this, Depth + 1, line);
    }
}
