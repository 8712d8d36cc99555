/*
 * Answers when a register's value is read, built on or overwritten by walking the (state,
 * instruction) pairs that gRegisters.history holds for the register's index. A number outside the
 * general registers gives the negative answer.
 */
#include "decompiler/RegisterHistory.h"

#include "decompiler/Registers.h"

namespace {

const Array<AccessEntry>* HistoryOf(int32_t reg) {
    int index = RegisterIndex(reg);
    return index < 0 ? nullptr : &gRegisters.history[size_t(index)];
}

}  // namespace

int32_t FindResultConsumer(const std::vector<Instruction>& instructions, int32_t from, int32_t to, int32_t reg,
                           bool* used) {
    *used = false;
    const Array<AccessEntry>* history = HistoryOf(reg);
    if (!history) return -1;
    int k = 0;
    while (k < history->Count() && (*history)[k].second != from) ++k;
    for (++k; k < history->Count(); ++k) {
        auto [state, at] = (*history)[k];
        if (at == from || at > to) continue;
        if (state == kVarSet) return -1;
        if (state == kVarBuilt) {
            *used = true;
        } else if (state == kVarMovedFrom) {
            *used = true;
            // An index outside the instruction list gives itype 0, which matches neither mov nor
            // lea, so such a read only marks `used`.
            uint16_t itype = at >= 0 && size_t(at) < instructions.size() ? instructions[size_t(at)].itype() : 0;
            if (itype == host::I_mov || itype == host::I_lea) return at;
        }
    }
    return -1;
}

bool IsReadTwice(int32_t from, int32_t limit, int32_t reg, bool once) {
    const Array<AccessEntry>* history = HistoryOf(reg);
    if (!history) return false;
    int uses = 0;
    for (const auto& [state, at] : *history) {
        if (at <= from || (limit != -1 && at > limit)) continue;
        if (state == kVarSet) return false;
        if (state == kVarMovedFrom || state == kVarBuilt) {
            if (++uses == (once ? 1 : 2)) return true;
        }
    }
    return false;
}
