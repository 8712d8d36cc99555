// The register passes of the assignment points: call results, loop-carried
// updates and registers that loops build (node creation), and the three
// passes that structuring runs over the register histories.
#include <algorithm>
#include <vector>

#include "decompiler/AssignmentPoints.h"
#include "decompiler/JoinReads.h"
#include "decompiler/JumpMap.h"
#include "decompiler/Loops.h"
#include "decompiler/RegisterHistory.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vIfElse.h"

namespace {

using History = Array<AccessEntry>;

bool IsRead(int32_t state) { return state == kVarMovedFrom; }
bool IsReadOrBuilt(int32_t state) { return state == kVarMovedFrom || state == kVarBuilt; }

// PlaceAssign of a register assignment, recorded in `assignAt`; answers
// whether there is a node.
bool PlaceRegister(vFunction& function, int32_t n, int32_t type = kAssignReg) {
    if (n < 0 || size_t(n) >= function.assignAt.size()) return false;
    vAssign* node = PlaceAssign(function, type, n);
    function.assignAt[size_t(n)] = node;
    return node != nullptr;
}

// The top-level node covering instruction n, or null.
const vBlock* CoveringNode(vFunction& function, int32_t n) {
    NodeLink* insertPoint = nullptr;
    NodeLink* link = FindContaining(&function.nodes, n, &insertPoint);
    return link ? link->Node : nullptr;
}

bool IsKind(const vBlock* node, int kind) { return node && node->Kind == kind; }

bool IsCallInstruction(const vFunction& function, int32_t n) {
    return n >= 0 && size_t(n) < function.instructions.size() && function.instructions[size_t(n)].IsCall();
}

// Calls whose result is moved elsewhere: a register read again gets REG at
// the move, a stack variable LOCAL; a result read twice in place goes into
// a named register.
bool AssignCallResults(vFunction& function) {
    bool changed = false;
    for (NodeLink* link = function.nodes.Next; link; link = link->Next) {
        int kind = link->Node->Kind;
        if ((kind != kNodeCall && kind != kNodeInline) || !link->Next) continue;
        auto* call = static_cast<vCall*>(link->Node);
        if (call->RetValue <= 0 || call->ReturnsStruct || call->FpuReturn) continue;
        int32_t result = call->ResultRegister;
        bool used = false;
        int32_t i = FindResultConsumer(function.instructions, call->End, link->Next->Node->End, result, &used);
        call->NoPrint = used;
        if (i < 0) {
            if (IsReadTwice(call->End, -1, result, false)) call->ResultToRegister = 1;
            continue;
        }
        const Instruction& consumer = function.instructions[size_t(i)];
        const host::op_t& d = consumer.ops[0];
        int32_t dReg = consumer.OperandType(0) == host::o_reg ? RegisterNumber(d) : -1;
        if (RegisterIndex(dReg) >= 0 && IsReadTwice(i, -1, dReg, false)) {
            changed |= PlaceRegister(function, i);
        } else if (RegisterIndex(dReg) >= 0 && ReachesJoinThatReads(function, i, RegisterIndex(dReg))) {
            // A result carried into a join that reads it is named too: the
            // join's code is either compiled once for every path or repeated
            // on each, and neither may lose the call or make it twice. The
            // result register read again names the result as well.
            changed |= PlaceRegister(function, i);
            if (IsReadTwice(call->End, -1, result, false)) call->ResultToRegister = 1;
        } else if (!IsMemoryOperand(d) || !IsStackBased(d, function.hasFramePointer)) {
            if (IsReadTwice(call->End, -1, result, false)) call->ResultToRegister = 1;
            changed = true;
        } else {
            changed |= PlaceRegister(function, i, kAssignLocal);
        }
    }
    return changed;
}

// Whether the nearest set of the history before pair k happened at a call.
bool SetByCall(const vFunction& function, const History& history, int k) {
    for (int j = k - 1; j >= 0; --j)
        if (history[j].first == kVarSet) return IsCallInstruction(function, history[j].second);
    return false;
}

// A register read and set at one instruction inside a loop (an update in
// place) gets a one-instruction REG there, and so do the uses just before
// it and its initial value before the loop.
bool AssignLoopUpdates(vFunction& function) {
    bool changed = false;
    for (int r = 0; r < RegisterFile::kRegisters; ++r) {
        const History& history = gRegisters.history[size_t(r)];
        // The update may be the register's last access: the pair after the
        // set need not exist.
        for (int k = 0; k + 1 < history.Count(); ++k) {
            int32_t u = history[k].second;
            if (!IsRead(history[k].first) || history[k + 1].first != kVarSet || history[k + 1].second != u) continue;
            if (r == RegisterIndex(kRegEax) && SetByCall(function, history, k)) continue;
            const LoopRecord* loop = FindLoopContaining(function, u);
            if (!loop || u < loop->inner) continue;
            LoopRecord lp = *loop;
            if (PlaceRegister(function, u)) {
                vAssign* update = function.assignAt[size_t(u)];
                update->Start = update->End;
                changed = true;
            }
            bool covered = false;
            for (int j = k - 1; j >= 0; --j) {
                auto [state, v] = history[j];
                if (state == kVarSet) {
                    if (v >= lp.inner) break;
                    if (v < lp.start) {
                        changed |= PlaceRegister(function, v);
                        break;
                    }
                    continue;
                }
                if (covered) continue;
                if (CoveringNode(function, v)) {
                    covered = true;
                } else if (IsReadOrBuilt(state)) {
                    changed |= PlaceRegister(function, v);
                }
            }
        }
    }
    return changed;
}

// A register that a loop reads first and builds on at its end gets REG at
// the building instruction and at its last set before the loop.
bool AssignLoopBuilds(vFunction& function) {
    bool changed = false;
    for (const LoopRecord& loop : function.loops) {
        for (int r = 0; r < RegisterFile::kRegisters; ++r) {
            const History& history = gRegisters.history[size_t(r)];
            int first = -1, last = -1, count = 0;
            for (int k = 0; k < history.Count(); ++k) {
                int32_t at = history[k].second;
                if (at < loop.inner || at > loop.end) continue;
                if (first < 0) first = k;
                last = k;
                ++count;
            }
            // A register the loop builds on in place (an accumulator) reads
            // its old value at that very pair: one built pair is enough.
            const bool accumulates = count >= 1 && history[first].first == kVarBuilt;
            if (!accumulates && (count < 2 || !IsRead(history[first].first))) continue;
            // The collected pairs follow each other in the history.
            int built = history[last].first == kVarBuilt                     ? last
                        : count >= 2 && history[last - 1].first == kVarBuilt ? last - 1
                                                                              : -1;
            if (built < 0) continue;
            changed |= PlaceRegister(function, history[built].second);
            for (int j = first - 1; j >= 0; --j) {
                if (history[j].first == kVarSet && history[j].second < loop.start) {
                    changed |= PlaceRegister(function, history[j].second);
                    break;
                }
            }
        }
    }
    return changed;
}

}  // namespace

bool AssignRegisters(vFunction& function) {
    bool changed = AssignCallResults(function);
    if (!function.loops.empty()) {
        changed |= AssignLoopUpdates(function);
        changed |= AssignLoopBuilds(function);
    }
    return changed;
}

namespace {

// The states of AssignAcrossLinks.
enum LinkState {
    kNoAnchor = 0,
    kDataChoice = 1,    // set by a ?: data branch whose register is read later
    kSet = 2,
    kSetAndBuilt = 3,   // set, then updated in place
    kSetAndRead = 4,
};

bool InLoopHead(const vFunction& function, int32_t n) {
    for (const LoopRecord& loop : function.loops)
        if (loop.start <= n && n < loop.inner) return true;
    return false;
}

// An IFDATA covering n, followed by a node other than an IFDATA, whose
// destination register is read twice after it.
bool ChoosesReadRegister(vFunction& function, int32_t n) {
    NodeLink* insertPoint = nullptr;
    NodeLink* link = FindContaining(&function.nodes, n, &insertPoint);
    if (!link || link->Node->Kind != kNodeIfData || !link->Next || link->Next->Node->Kind == kNodeIfData) return false;
    const host::op_t* data = static_cast<const vIfElse*>(link->Node)->DataOperand;
    if (!data || data->type != host::o_reg || RegisterIndex(RegisterNumber(*data)) < 0) return false;
    return IsReadTwice(link->Node->End, -1, RegisterNumber(*data), false);
}

// A call's result or an inline routine's work, not a set of its own.
bool SetByCallNode(vFunction& function, int32_t n) {
    const vBlock* node = CoveringNode(function, n);
    return IsKind(node, kNodeInline) || (IsKind(node, kNodeCall) && node->End == n);
}

// Where AssignAcrossBranches may take a branch's value from.
bool BranchSetUsable(vFunction& function, int32_t n) {
    return n != 0 && !IsKind(CoveringNode(function, n), kNodeIfData) && !SetByCallNode(function, n);
}

// The last usable set of the history strictly between two instructions, or -1.
int LastSetBetween(vFunction& function, const History& history, int32_t after, int32_t before) {
    // The history is in instruction order: start at the first pair at `before`.
    auto from = std::lower_bound(history.begin(), history.end(), before,
                                 [](const AccessEntry& pair, int32_t at) { return pair.second < at; });
    for (int k = int(from - history.begin()) - 1; k >= 0 && history[k].second > after; --k) {
        if (history[k].first == kVarSet && BranchSetUsable(function, history[k].second)) return k;
    }
    return -1;
}

}  // namespace

bool AssignAcrossLinks(vFunction& function) {
    bool placed = false;
    bool prologFirst = function.nodes.Next && function.nodes.Next->Node->Kind == kNodeProlog;
    for (int r = 0; r < RegisterFile::kRegisters; ++r) {
        const History& history = gRegisters.history[size_t(r)];
        int state = kNoAnchor;
        int32_t anchor = -1, second = -1;
        int reads = 0;
        for (const auto& [access, n] : history) {
            if (n == 0 && prologFirst) continue;
            if (state != kNoAnchor && state != kSet && HasRestorePoint(function.jumpMap, anchor, n)) {
                state = kNoAnchor;
                continue;
            }
            switch (state) {
            case kNoAnchor:
                if (access != kVarSet || InLoopHead(function, n)) break;
                if (ChoosesReadRegister(function, n)) {
                    anchor = n;
                    state = kDataChoice;
                } else if (!SetByCallNode(function, n)) {
                    anchor = n;
                    state = kSet;
                }
                break;
            case kDataChoice:
                if (access == kVarBuilt) placed |= PlaceRegister(function, n);
                else if (access != kVarMovedFrom) state = kNoAnchor;
                break;
            case kSet:
                if (access == kVarBuilt && !HasRestorePoint(function.jumpMap, anchor, n)) {
                    second = n;
                    reads = 0;
                    state = kSetAndBuilt;
                } else if (access == kVarMovedFrom && !HasRestorePoint(function.jumpMap, anchor, n)) {
                    state = kSetAndRead;
                } else {
                    state = kNoAnchor;
                }
                break;
            case kSetAndBuilt:
                if (access == kVarMovedFrom && ++reads == 2) {
                    placed |= PlaceRegister(function, anchor);
                    placed |= PlaceRegister(function, second);
                    state = kNoAnchor;
                } else if (access != kVarMovedFrom) {
                    state = kNoAnchor;
                }
                break;
            case kSetAndRead:
                if (access == kVarBuilt && !IsKind(CoveringNode(function, n), kNodeIfData)) {
                    second = n;
                    reads = 0;
                    state = kSetAndBuilt;
                } else if (access == kVarSet) {
                    state = kNoAnchor;
                }
                break;
            }
        }
    }
    return placed;
}

bool AssignAcrossBranches(vFunction& function) {
    // The forward jumps, each with the nearest earlier one whose range holds it.
    struct ForwardJump {
        int32_t at;
        int32_t target;
        int outer;
    };
    std::vector<ForwardJump> jumps;
    const auto& map = function.jumpMap;
    for (int32_t i = 0; i < int32_t(function.instructions.size()) && size_t(i) < map.size(); ++i) {
        int32_t t = map[size_t(i)].target;
        if (t < i || size_t(t) >= map.size() || map[size_t(t)].kind == kJumpRestorePoint) continue;
        int outer = int(jumps.size()) - 1;
        while (outer >= 0 && !(jumps[size_t(outer)].at < i && i < jumps[size_t(outer)].target)) --outer;
        jumps.push_back({i, t, outer});
    }

    bool placed = false;
    for (int r = 0; r < RegisterFile::kRegisters; ++r) {
        const History& history = gRegisters.history[size_t(r)];
        for (const ForwardJump& jump : jumps) {
            if (jump.outer < 0) continue;
            const ForwardJump& other = jumps[size_t(jump.outer)];
            int first = LastSetBetween(function, history, jump.at, jump.target);
            int second = LastSetBetween(function, history, other.at, other.target);
            if (first < 0 || second < 0 || !IsReadTwice(jump.target - 1, -1, r, true)) continue;
            placed |= PlaceRegister(function, history[first].second);
            placed |= PlaceRegister(function, history[second].second);
            // The later set's value is built on up to the next set.
            for (int k = (first > second ? first : second) + 1; k < history.Count(); ++k) {
                if (history[k].first == kVarSet) break;
                if (history[k].first == kVarBuilt) placed |= PlaceRegister(function, history[k].second);
            }
        }
    }
    return placed;
}

bool AssignBeforeOverwrite(vFunction& function) {
    const auto& instructions = function.instructions;
    for (int r = 0; r < RegisterFile::kRegisters; ++r) {
        const History& history = gRegisters.history[size_t(r)];
        int32_t load = -1;
        const host::op_t* source = nullptr;
        int32_t position = 0;
        for (const auto& [access, n] : history) {
            if (n < 0 || size_t(n) >= instructions.size()) continue;
            if (access == kVarSet) {
                load = -1;
                const Instruction& in = instructions[size_t(n)];
                if (!function.AssignAt(n) && in.opCount > 1 && IsMemoryOperand(in.ops[1])) {
                    load = n;
                    source = &in.ops[1];
                    position = n + 1;
                }
                continue;
            }
            if (load < 0 || !IsReadOrBuilt(access)) continue;
            bool overwritten = false;
            for (int32_t x = position; x < n && !overwritten; ++x) {
                const Instruction& in = instructions[size_t(x)];
                overwritten = in.opCount > 0 && SameOperand(&in.ops[0], source);
            }
            if (overwritten) {
                PlaceRegister(function, load);
                load = -1;
            } else {
                position = n;
            }
        }
    }
    return false;
}
