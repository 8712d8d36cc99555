#include "decompiler/JoinReads.h"

#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "operands/OperandFacts.h"

namespace {

// How far the scans follow the code.
constexpr int kScanLimit = 64;

uint32_t Bit(int32_t number) {
    int index = RegisterIndex(number);
    return index < 0 ? 0 : 1u << index;
}

// The registers an instruction reads, those inside its memory operands and
// the ones a call or a return takes included.
uint32_t ReadsOf(const Instruction& in, const Effects& effects) {
    uint32_t reads = effects.reads;
    for (int k = 0; k < in.opCount; ++k) {
        const host::op_t& op = in.ops[k];
        if (op.type != host::o_phrase && op.type != host::o_displ && op.type != host::o_mem) continue;
        if (BaseRegister(op) >= 0) reads |= Bit(BaseRegister(op));
        if (IndexRegister(op) >= 0) reads |= Bit(IndexRegister(op));
    }
    if (in.IsCall()) reads |= Bit(kRegEcx) | Bit(kRegEdx);
    if (in.itype() == host::I_retn || in.itype() == host::I_retf) reads |= Bit(kRegEax);
    return reads;
}

// Whether the code from instruction t on reads register index r before it
// writes it, following direct jumps.
bool ReadsBeforeWrite(const vFunction& function, int32_t t, int r) {
    const auto& instructions = function.instructions;
    const uint32_t bit = 1u << r;
    for (int steps = 0; steps < kScanLimit && t >= 0 && size_t(t) < instructions.size(); ++steps) {
        const Instruction& in = instructions[size_t(t)];
        const Effects effects = EffectsOf(in, function.hasFramePointer);
        if (ReadsOf(in, effects) & bit) return true;
        if (effects.writes & bit) return false;
        if (in.itype() == host::I_retn || in.itype() == host::I_retf) return false;
        if (in.IsUnconditionalTransfer()) {
            // A direct jump is followed; an indirect one ends the scan.
            if (size_t(t) >= function.jumpMap.size() || function.jumpMap[size_t(t)].target < 0) return false;
            t = function.jumpMap[size_t(t)].target;
            continue;
        }
        ++t;
    }
    return false;
}

// Whether more than one path leads to instruction t: several jumps, or a
// jump and the instruction before it running on.
bool IsJoin(const vFunction& function, int32_t t) {
    if (t < 0 || size_t(t) >= function.jumpMap.size() || size_t(t) >= function.instructions.size()) return false;
    int paths = function.jumpMap[size_t(t)].sources.Count();
    if (t > 0 && !function.instructions[size_t(t) - 1].IsUnconditionalTransfer()) ++paths;
    return paths >= 2;
}

}  // namespace

bool ReachesJoinThatReads(const vFunction& function, int32_t from, int r) {
    if (r < 0 || r >= 8) return false;
    const auto& instructions = function.instructions;
    const uint32_t bit = 1u << r;
    for (int32_t n = from + 1, steps = 0; steps < kScanLimit && n >= 0 && size_t(n) < instructions.size();
         ++n, ++steps) {
        const Instruction& in = instructions[size_t(n)];
        const Effects effects = EffectsOf(in, function.hasFramePointer);
        if (in.IsJump()) {
            // The jump's own reads do not matter here: the target's do.
            int32_t target = size_t(n) < function.jumpMap.size() ? function.jumpMap[size_t(n)].target : -1;
            if (IsJoin(function, target) && ReadsBeforeWrite(function, target, r)) return true;
        } else if (effects.writes & bit) {
            // A call's result, or a new value, ends the old one; an update in
            // place carries it on.
            if (in.IsCall() || !(ReadsOf(in, effects) & bit)) return false;
        }
        if (in.IsUnconditionalTransfer()) return false;
    }
    return false;
}
