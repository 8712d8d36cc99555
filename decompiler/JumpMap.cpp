/*
 * Builds the jump map in two passes. The first records each jump's target and the sources of every
 * target, marking as a restore point a target that is first reached by a forward jump and that no
 * fall-through reaches. The second walks back from each restore point to the jump that starts its
 * chain and marks that jump as a save point.
 */
#include "decompiler/JumpMap.h"

#include <algorithm>

int32_t InstructionIndexAt(const std::vector<Instruction>& instructions, uint32_t address) {
    auto it = std::lower_bound(instructions.begin(), instructions.end(), address,
                               [](const Instruction& i, uint32_t a) { return i.ea() < a; });
    if (it == instructions.end() || it->ea() != address) return -1;
    return static_cast<int32_t>(it - instructions.begin());
}

std::vector<JumpRecord> BuildJumpMap(const std::vector<Instruction>& instructions) {
    const int32_t count = static_cast<int32_t>(instructions.size());
    std::vector<JumpRecord> map(static_cast<size_t>(count) + 1);
    bool anyRestorePoint = false;

    for (int32_t i = 0; i < count; ++i) {
        const Instruction& jump = instructions[static_cast<size_t>(i)];
        if (!jump.IsJumpWithCodeTarget()) continue;
        int32_t target = InstructionIndexAt(instructions, jump.ops[0].addr);
        map[static_cast<size_t>(i)].target = target;
        int32_t at = target < 0 ? count : target;  // outside targets meet at the last record
        JumpRecord& record = map[static_cast<size_t>(at)];
        // Only the first jump to a target, the lowest index, decides its kind; later jumps just
        // add themselves as sources. For example, 5 jmp 9, with 8 an unconditional jump, makes 9 a
        // restore point with sources [5]; had the first jump come from 12, 9 would stay ordinary.
        if (!record.hasSources) {
            record.hasSources = true;
            if (at != 0 && at != count) {
                if (!instructions[static_cast<size_t>(at) - 1].IsUnconditionalTransfer()) {
                    record.sources.Add(at - 1);  // fall-through from the instruction before
                } else if (at > i) {
                    record.kind = kJumpRestorePoint;
                    anyRestorePoint = true;
                }
            }
        }
        record.sources.Add(i);
    }

    if (anyRestorePoint) {
        for (int32_t r = 0; r <= count; ++r) {
            if (map[static_cast<size_t>(r)].kind != kJumpRestorePoint) continue;
            // Walk back through chains of restore points to the jump that starts them.
            int32_t at = map[static_cast<size_t>(r)].sources[0];
            for (int guard = 0; map[static_cast<size_t>(at)].kind == kJumpRestorePoint && guard <= count; ++guard) {
                if (map[static_cast<size_t>(at)].sources.Empty()) break;
                at = map[static_cast<size_t>(at)].sources[0];
            }
            JumpRecord& save = map[static_cast<size_t>(at)];
            if (save.kind == kJumpOrdinary) save.kind = kJumpSavePoint;
            // Each restore point adds one to the save count of the jump its chain starts from.
            ++save.saves;
        }
    }
    return map;
}

bool HasRestorePoint(const std::vector<JumpRecord>& map, int32_t a, int32_t b) {
    if (a < 0) a = 0;
    for (int32_t i = a; i <= b && size_t(i) < map.size(); ++i)
        if (map[size_t(i)].kind == kJumpRestorePoint) return true;
    return false;
}
