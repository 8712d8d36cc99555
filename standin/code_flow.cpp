#include "standin/code_flow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/area.h"
#include "host/bytes.h"
#include "host/items.h"
#include "host/segment.h"
#include "standin/database.h"
#include "standin/itype.h"
#include "standin/names.h"
#include "standin/xrefs.h"
#include "support/text.h"

namespace host {
namespace {

// Most entries a jump table may have; a larger bound is not believed.
constexpr uint32_t kMaxTableEntries = 4096;
// Most instructions one function may have; a hostile image of endless
// straight code stops there.
constexpr size_t kMaxFunctionInstructions = size_t(1) << 20;
// Longest stretch between two parts of the flow that is taken as code.
constexpr uint32_t kMaxGap = 0x10000;
// Instructions looked at before an indirect jump for its bound.
constexpr int kTableLookBack = 8;

std::unordered_map<uint32_t, std::vector<uint32_t>>& TableTargets() {
    static std::unordered_map<uint32_t, std::vector<uint32_t>> targets;
    return targets;
}

bool MnemonicIs(uint16_t itype, std::string_view mnemonic) { return mnemonic == InsnMnemonic(itype); }

// The routine's own name: no import prefix, no leading underscores, no
// "@N" suffix; for a decorated name the part before the first '@'.
std::string BareName(std::string name) {
    if (text::StartsWith(name, "__imp_")) name.erase(0, 6);
    if (text::StartsWith(name, "?")) {
        size_t at = name.find('@');
        return name.substr(1, at == std::string::npos ? std::string::npos : at - 1);
    }
    size_t first = name.find_first_not_of("_@");
    if (first == std::string::npos) return std::string();
    name.erase(0, first);
    size_t at = name.find('@');
    if (at != std::string::npos) name.erase(at);
    return name;
}

// Routines that never return to their caller.
bool IsNoReturnName(const std::string& name) {
    static constexpr std::string_view kNames[] = {
        "exit",          "abort",          "ExitProcess",      "ExitThread",
        "FatalExit",     "FatalAppExitA",  "FatalAppExitW",    "CxxThrowException",
        "terminate",     "amsg_exit",      "invoke_watson",    "invalid_parameter_noinfo_noreturn",
        "report_gsfailure", "report_rangecheckfailure", "endthread", "endthreadex",
        "longjmp",       "RtlExitUserThread", "RtlExitUserProcess",
    };
    std::string bare = BareName(name);
    return std::find(std::begin(kNames), std::end(kNames), bare) != std::end(kNames);
}

bool CallNeverReturns(const insn_t& insn) {
    const op_t& op = insn.Operands[0];
    if (insn.itype == I_call && op.type == o_near) return IsNoReturnName(GetName(op.addr));
    if (insn.itype == I_callni && op.type == o_mem) return IsNoReturnName(GetName(op.addr));
    return false;
}

// The SIB byte's fields of a memory operand.
int SibScale(const op_t& op) { return 1 << ((op.specflag2 >> 6) & 3); }
int SibIndex(const op_t& op) { return (op.specflag2 >> 3) & 7; }
int SibBase(const op_t& op) { return op.specflag2 & 7; }

// `jmp [T + r*4]` without a base register.
bool IsTableJump(const insn_t& insn) {
    const op_t& op = insn.Operands[0];
    return insn.itype == I_jmpni && op.type == o_mem && op.specflag1 != 0 && SibScale(op) == 4 &&
           SibIndex(op) != 4 && SibBase(op) == 5;
}

class Explorer {
public:
    Explorer(uint32_t start, uint32_t limit, const FunctionStartTest& isOtherFunction)
        : start_(start), isOtherFunction_(isOtherFunction) {
        const segment_t* segment = getseg(start);
        low_ = start;
        high_ = segment ? std::min(limit, segment->endEA) : start;
    }

    FunctionFlow Run() {
        pending_.push_back(start_);
        while (!pending_.empty() || !indirectJumps_.empty()) {
            while (!pending_.empty()) {
                uint32_t address = pending_.back();
                pending_.pop_back();
                Follow(address);
            }
            std::vector<uint32_t> jumps;
            jumps.swap(indirectJumps_);
            for (uint32_t jump : jumps) ResolveTable(jump);
        }
        return std::move(flow_);
    }

private:
    bool MayTake(uint32_t address) const {
        if (address < low_ || address >= high_) return false;
        if (address != start_ && isOtherFunction_ && isOtherFunction_(address)) return false;
        uint32_t flags = get_flags_ex(address, 0);
        // Data, or the inside of an item made before.
        return !isData(flags) && !isTail(flags);
    }

    // Follows straight-line flow from an address until it stops.
    void Follow(uint32_t address) {
        while (true) {
            if (flow_.instructions.count(address) || !MayTake(address)) return;
            if (flow_.instructions.size() >= kMaxFunctionInstructions) return;
            insn_t insn;
            int length = DecodeAt(address, &insn);
            if (length == 0 || insn.itype == I_int3) return;
            if (uint64_t(address) + uint64_t(length) > high_) return;
            flow_.instructions.emplace(address, uint16_t(length));
            if (!Successors(insn)) return;
            address += uint32_t(length);
        }
    }

    // Queues the branch targets of an instruction; false when its flow does
    // not go on to the next instruction.
    bool Successors(const insn_t& insn) {
        const op_t& op = insn.Operands[0];
        switch (insn.itype) {
            case I_retn:
            case I_retf:
                return false;
            case I_jmp:
                if (op.type != o_near) return false;
                // A jump out of the function's range is a tail call.
                if (op.addr < low_ || op.addr >= high_) flow_.callTargets.push_back(op.addr);
                else pending_.push_back(op.addr);
                return false;
            case I_jmpni:
                if (IsTableJump(insn)) indirectJumps_.push_back(insn.ea);
                return false;
            case I_jmpfi:
                return false;
            case I_call:
                if (op.type == o_near) flow_.callTargets.push_back(op.addr);
                return !CallNeverReturns(insn);
            case I_callni:
                return !CallNeverReturns(insn);
            default:
                break;
        }
        if (MnemonicIs(insn.itype, "hlt") || MnemonicIs(insn.itype, "ud2") || MnemonicIs(insn.itype, "iretd"))
            return false;
        // Conditional jumps, loop and jcxz: both ways.
        if (op.type == o_near) pending_.push_back(op.addr);
        return true;
    }

    // The instruction that ends right before `address` in the flow, if any.
    bool Previous(uint32_t address, insn_t* out) const {
        auto it = flow_.instructions.lower_bound(address);
        if (it == flow_.instructions.begin()) return false;
        --it;
        if (it->first + it->second != address) return false;
        return DecodeAt(it->first, out) != 0;
    }

    // Reads the bound of `jmp [T + r*4]` from the instructions before it and
    // takes the table when every entry leads into the range explored.
    void ResolveTable(uint32_t jumpAddress) {
        insn_t jump;
        if (DecodeAt(jumpAddress, &jump) == 0) return;
        JumpTable table;
        table.jump = jumpAddress;
        table.table = jump.Operands[0].addr;
        table.indexTable = BADADDR;
        int64_t bound = -1;
        bool sawAbove = false;
        uint32_t at = jumpAddress;
        insn_t insn;
        for (int step = 0; step < kTableLookBack && bound < 0 && Previous(at, &insn); ++step) {
            at = insn.ea;
            const op_t& first = insn.Operands[0];
            const op_t& second = insn.Operands[1];
            // The case number from a byte table: movzx r, byte [r+T2], or
            // mov r8, [r+T2] after the register was cleared.
            if ((insn.itype == I_movzx || insn.itype == I_mov) && second.dtyp == dt_byte &&
                (second.type == o_displ || second.type == o_mem) && table.indexTable == BADADDR && !sawAbove)
                table.indexTable = second.addr;
            else if (insn.itype == I_ja)
                sawAbove = true;
            else if (insn.itype == I_cmp && sawAbove && second.type == o_imm && first.type != o_imm)
                bound = second.value;
            else if (IsJumpItype(insn.itype) || insn.itype == I_call || insn.itype == I_callni)
                break;
        }
        if (bound < 0 || bound >= kMaxTableEntries) return;
        uint32_t entries = uint32_t(bound) + 1;
        if (table.indexTable != BADADDR) {
            table.indexEntries = entries;
            uint32_t largest = 0;
            for (uint32_t i = 0; i < entries; ++i) {
                if (!has_value(table.indexTable + i)) return;
                largest = std::max<uint32_t>(largest, get_byte(table.indexTable + i));
            }
            entries = largest + 1;
        }
        for (uint32_t i = 0; i < entries; ++i) {
            uint32_t slot = table.table + 4 * i;
            if (!has_value(slot) || !has_value(slot + 3)) return;
            uint32_t target = get_long(slot);
            if (target < low_ || target >= high_) return;
            table.targets.push_back(target);
        }
        table.entries = entries;
        for (uint32_t target : table.targets) pending_.push_back(target);
        flow_.tables.push_back(std::move(table));
    }

    uint32_t start_;
    uint32_t low_ = 0;
    uint32_t high_ = 0;
    const FunctionStartTest& isOtherFunction_;
    FunctionFlow flow_;
    std::vector<uint32_t> pending_;
    std::vector<uint32_t> indirectJumps_;
};

// Decodes [from, to) as one straight run of instructions; false when a byte
// is data or the run does not end exactly at `to`.
bool DecodeGap(uint32_t from, uint32_t to, std::vector<insn_t>* run) {
    if (to - from > kMaxGap) return false;
    for (uint32_t a = from; a < to;) {
        uint32_t flags = get_flags_ex(a, 0);
        if (isData(flags) || isTail(flags)) return false;
        insn_t insn;
        int length = DecodeAt(a, &insn);
        if (length == 0 || uint64_t(a) + uint64_t(length) > to) return false;
        run->push_back(insn);
        a += uint32_t(length);
    }
    return true;
}

// The filler instructions compilers put between code and an aligned table.
bool IsPaddingInstruction(const insn_t& insn) {
    if (insn.itype == I_nop || insn.itype == I_int3) return true;
    // lea r, [r+0] and mov r, r (mov edi, edi) change nothing.
    const op_t& a = insn.Operands[0];
    const op_t& b = insn.Operands[1];
    if (insn.itype == I_lea && a.type == o_reg && (b.type == o_displ || b.type == o_phrase) && !b.specflag1 &&
        b.addr == 0 && b.phrase == a.reg) {
        return true;
    }
    return insn.itype == I_mov && a.type == o_reg && b.type == o_reg && a.reg == b.reg && a.dtyp == b.dtyp;
}

// Whether `at` starts one of the flow's tables.
bool IsTableStart(const FunctionFlow& flow, uint32_t at) {
    for (const JumpTable& table : flow.tables) {
        if (table.table == at || table.indexTable == at) return true;
    }
    return false;
}

// Takes a straight run of instructions into the flow. Trailing filler that
// only aligns a jump table becomes alignment, as a disassembler shows it.
void TakeRun(std::vector<insn_t> run, FunctionFlow& flow) {
    constexpr uint32_t kMaxAlignment = 16;
    if (!run.empty()) {
        uint32_t end = run.back().ea + run.back().size;
        size_t first = run.size();
        while (first > 0 && IsPaddingInstruction(run[first - 1]) && end - run[first - 1].ea < kMaxAlignment) --first;
        if (first < run.size() && IsTableStart(flow, end)) {
            flow.alignments.emplace_back(run[first].ea, end);
            run.resize(first);
        }
    }
    for (const insn_t& insn : run) {
        flow.instructions.emplace(insn.ea, uint16_t(insn.size));
        if (insn.itype == I_call && insn.Operands[0].type == o_near) flow.callTargets.push_back(insn.Operands[0].addr);
    }
}

}  // namespace

int DecodeAt(uint32_t ea, insn_t* out) {
    const Database* db = CurrentDatabase();
    if (!db) return 0;
    uint8_t scratch[16];
    uint32_t length = 0;
    const uint8_t* bytes = db->BytesFrom(ea, scratch, sizeof scratch, &length);
    if (!bytes || length == 0) return 0;
    return DecodeInstruction(bytes, length, ea, out);
}

FunctionFlow ExploreFunction(uint32_t start, uint32_t limit, const FunctionStartTest& isOtherFunction) {
    return Explorer(start, limit, isOtherFunction).Run();
}

uint32_t SettleExtent(FunctionFlow& flow, uint32_t start, uint32_t end) {
    const bool bounded = end != BADADDR;
    std::vector<std::pair<uint32_t, uint16_t>> heads(flow.instructions.lower_bound(start), flow.instructions.end());
    uint32_t reached = start;
    for (const auto& [head, length] : heads) {
        if (bounded && head >= end) break;
        if (head > reached) {
            std::vector<insn_t> run;
            if (DecodeGap(reached, head, &run)) {
                TakeRun(run, flow);
            } else if (!bounded) {
                break;  // data (or no code) between two parts: the function ends here
            }
        }
        reached = std::max(reached, head + length);
    }
    if (!bounded) return reached;
    // Code after the flow's last instruction, up to the recorded end, the
    // first data byte or a jump table of the function.
    std::vector<insn_t> run;
    for (uint32_t a = reached; a < end && flow.instructions.size() + run.size() < kMaxFunctionInstructions;) {
        if (IsTableStart(flow, a)) break;
        uint32_t flags = get_flags_ex(a, 0);
        insn_t insn;
        int length = isData(flags) || isTail(flags) ? 0 : DecodeAt(a, &insn);
        if (length == 0 || uint64_t(a) + uint64_t(length) > end) break;
        run.push_back(insn);
        a += uint32_t(length);
    }
    TakeRun(run, flow);
    return end;
}

void MarkFunctionFlow(const FunctionFlow& flow) {
    for (const auto& [from, to] : flow.alignments) do_data(from, to - from, dt_byte);
    for (const JumpTable& table : flow.tables) {
        if (table.indexTable != BADADDR)
            for (uint32_t i = 0; i < table.indexEntries; ++i) do_data(table.indexTable + i, 1, dt_byte);
        for (uint32_t i = 0; i < table.entries; ++i) do_data(table.table + 4 * i, 4, dt_dword);
        TableTargets()[table.jump] = table.targets;
    }
    for (const auto& [head, length] : flow.instructions) {
        if (isCode(get_flags_ex(head, 0))) continue;  // made before, references known
        if (ua_code(head) != length) continue;
        insn_t insn;
        if (DecodeAt(head, &insn)) AddReferencesFrom(insn);
    }
}

const std::vector<uint32_t>* JumpTableTargets(uint32_t jumpAddress) {
    auto it = TableTargets().find(jumpAddress);
    return it == TableTargets().end() ? nullptr : &it->second;
}

void ClearJumpTables() { TableTargets().clear(); }

}  // namespace host
