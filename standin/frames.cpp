/*
 * Builds a function's stack frame as a host struc_t. It walks the function's instructions from the
 * start along jumps and jump-table cases, tracks the stack depth, and turns every access at or
 * above the return address into word-sized argument members. The frame holds a " s" member when a
 * frame pointer was found, then " r", then the arguments. Bytes that callees remove from the stack
 * are cached per target and applied after calls. Frames are cached by function start and rebuilt
 * when the end changes. Member names live in one table indexed by member id, and ClearFrames
 * resets everything.
 */
#include "standin/frames.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "host/items.h"
#include "standin/code_flow.h"
#include "standin/itype.h"
#include "standin/names.h"
#include "support/text.h"

namespace host {
namespace {

constexpr uint16_t kEsp = 4;
constexpr uint16_t kEbp = 5;
// Member ids start here, and an id less this base indexes memberNames. Frame ids count up from
// 0xFE000000, below this base.
constexpr uint32_t kMemberIdBase = 0xFF000000u;
// Arguments beyond this many bytes are not believed (a wrong depth).
constexpr int32_t kMaxArgumentBytes = 0x1000;

// end is the function end at build time; get_frame rebuilds the frame when the end differs.
struct CachedFrame {
    uint32_t end = 0;
    std::unique_ptr<struc_t> frame;
};

struct FrameState {
    std::unordered_map<uint32_t, CachedFrame> byStart;
    std::vector<std::string> memberNames;  // by id - kMemberIdBase
    std::unordered_map<uint32_t, int32_t> purgeOf;  // bytes a callee removes from the stack
    uint32_t nextFrameId = 0xFE000000u;
};

FrameState& State() {
    static FrameState state;
    return state;
}

// Bytes an operand's data type covers; any type not listed counts as 4.
uint32_t Width(uint8_t dtyp) {
    switch (dtyp) {
        case dt_byte: return 1;
        case dt_word: return 2;
        case dt_double: case dt_qword: return 8;
        case dt_tbyte: case dt_packreal: return 10;
        case dt_fword: return 6;
        case dt_byte16: return 16;
        default: return 4;
    }
}

bool IsRegister(const op_t& op, uint16_t reg) { return op.type == o_reg && op.dtyp == dt_dword && op.reg == reg; }

// The base register of a memory operand without an index, or -1.
int BaseWithoutIndex(const op_t& op) {
    if (op.type != o_phrase && op.type != o_displ) return -1;
    // An index field of 4 means no index register. Operands whose address also depends on an index
    // register are not followed.
    if (op.specflag1 != 0 && ((op.specflag2 >> 3) & 7) != 4) return -1;  // SIB with an index register
    return op.phrase;
}

// The bytes of arguments a "__imp_" name's routine removes: the "@N" of a
// standard-call name, less the two register words of a fast-call name.
std::optional<int32_t> PurgeFromImportName(const std::string& name) {
    // "__imp__Sleep@4" gives 4 and the fast-call "__imp_@F@12" gives 12-8=4. A name with a
    // non-digit after the last "@", no digits, or more than kMaxArgumentBytes gives nothing.
    if (!text::StartsWith(name, "__imp_")) return std::nullopt;
    std::string rest = name.substr(6);
    size_t at = rest.rfind('@');
    if (rest.empty() || at == std::string::npos || at + 1 >= rest.size()) return std::nullopt;
    if (rest[0] != '_' && rest[0] != '@') return std::nullopt;
    int32_t bytes = 0;
    for (size_t i = at + 1; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
        bytes = bytes * 10 + (rest[i] - '0');
        if (bytes > kMaxArgumentBytes) return std::nullopt;
    }
    return rest[0] == '@' ? std::max(0, bytes - 8) : bytes;
}

// The instructions of [start, end) in address order.
std::map<uint32_t, insn_t> Instructions(uint32_t start, uint32_t end) {
    std::map<uint32_t, insn_t> list;
    // Starts at start when it is code, otherwise at the next head. Only code heads that decode are
    // kept.
    uint32_t a = isCode(get_flags_ex(start, 0)) ? start : next_head(start, end);
    while (a < end && a != BADADDR) {
        insn_t insn;
        int length = isCode(get_flags_ex(a, 0)) ? DecodeAt(a, &insn) : 0;
        if (length > 0) list.emplace(a, insn);
        a = next_head(a, end);
    }
    return list;
}

int32_t CalleePurge(uint32_t target);

// Bytes removed by a routine at `target`: its `retn N`, or for a jump thunk
// through an import slot the slot name's "@N".
int32_t ComputePurge(uint32_t target) {
    insn_t first;
    // A jump through a memory slot at the target is a thunk, and its purge comes from the slot's
    // name, 0 when the name gives none.
    if (DecodeAt(target, &first) && first.itype == I_jmpni && first.Operands[0].type == o_mem)
        return PurgeFromImportName(GetName(first.Operands[0].addr)).value_or(0);
    const func_t* function = get_func(target);
    // Only a function beginning exactly at target counts. Its first retn in address order decides:
    // retn 8 gives 8, and a bare retn gives 0.
    if (!function || function->startEA != target) return 0;
    for (const auto& [address, insn] : Instructions(function->startEA, function->endEA)) {
        if (insn.itype == I_retn) {
            const op_t& op = insn.Operands[0];
            return op.type == o_imm ? int32_t(op.value & 0xFFFF) : 0;
        }
    }
    return 0;
}

int32_t CalleePurge(uint32_t target) {
    auto& cache = State().purgeOf;
    auto it = cache.find(target);
    if (it != cache.end()) return it->second;
    cache[target] = 0;  // a recursive call sees 0 while it is computed
    int32_t purge = ComputePurge(target);
    // Zero purges are cached too, so each target is computed once until ClearFrames.
    cache[target] = purge;
    return purge;
}

bool IsFramePrologHelper(uint32_t target) {
    std::string name = GetName(target);
    // Matched by substring, so names with extra prefixes or suffixes count too.
    return name.find("SEH_prolog") != std::string::npos || name.find("EH_prolog") != std::string::npos;
}

bool IsStackProbe(uint32_t target) {
    std::string name = GetName(target);
    return name == "__chkstk" || name == "__alloca_probe" || name == "__alloca_probe_16" || name == "__alloca_probe_8";
}

// Walks the function's flow with the stack depth (bytes pushed below the
// return address) and collects the argument words it touches.
class FrameBuilder {
public:
    // The instruction list is read once from the function's extent; the walk steps only on
    // addresses in it.
    explicit FrameBuilder(const func_t& function)
        : function_(function), instructions_(Instructions(function.startEA, function.endEA)) {}

    // With a frame pointer, accesses at argument offsets 0 and 8, and retn 12, the members are "
    // s" 0-4, " r" 4-8, arg_0 8-12, a filler arg_4 12-16 and arg_8 16-20.
    std::unique_ptr<struc_t> Build() {
        Walk();
        auto frame = std::make_unique<struc_t>();
        frame->id = State().nextFrameId++;
        frame->framePointer = framePointerDepth_.has_value();
        uint32_t base = 0;
        if (frame->framePointer) {
            AddMember(*frame, base, 4, " s");
            base += 4;
        }
        AddMember(*frame, base, 4, " r");
        base += 4;
        for (const auto& [offset, end] : Arguments())
            AddMember(*frame, base + offset, end - offset, text::Format("arg_%X", offset));
        // members is never empty here, because " r" is always added. argumentBytes is the end of
        // the last member past the return address, 12 in the example above, and 0 with no
        // arguments.
        frame->argumentBytes = frame->members.back().eoff - base;
        frame->memqty = frame->members.size();
        return frame;
    }

private:
    // Depths are unknown (nothing) after an instruction that moves the stack
    // pointer by an amount the walk cannot tell; frame-pointer accesses are
    // still read then.
    void Walk() {
        using Depth = std::optional<int32_t>;
        // Breadth-first walk. Each instruction is handled once, with the depth of the first path
        // that reached it; later paths with other depths are dropped.
        std::deque<std::pair<uint32_t, Depth>> queue{{function_.startEA, Depth(0)}};
        while (!queue.empty()) {
            auto [address, depth] = queue.front();
            queue.pop_front();
            auto it = instructions_.find(address);
            // Targets outside the function's instruction list, such as jumps to other functions,
            // are dropped.
            if (it == instructions_.end() || !visited_.insert(address).second) continue;
            const insn_t& insn = it->second;
            RecordAccesses(insn, depth);
            Depth next = Step(insn, depth);
            for (uint32_t target : Targets(insn)) queue.push_back({target, next});
            if (FallsThrough(insn)) queue.push_back({address + insn.size, next});
        }
    }

    static bool FallsThrough(const insn_t& insn) {
        switch (insn.itype) {
            case I_retn: case I_retf: case I_jmp: case I_jmpni: case I_jmpfi:
                return false;
            default:
                return true;
        }
    }

    std::vector<uint32_t> Targets(const insn_t& insn) const {
        std::vector<uint32_t> targets;
        const op_t& op = insn.Operands[0];
        // Call targets are not followed; a call falls through to the next instruction.
        if (op.type == o_near && insn.itype != I_call) targets.push_back(op.addr);
        if (insn.itype == I_jmpni) {
            // An indirect jump with a recorded table has the table's case targets as its targets.
            if (const auto* cases = JumpTableTargets(insn.ea)) targets = *cases;
        }
        return targets;
    }

    // The depth after the instruction, or nothing when it cannot be known.
    std::optional<int32_t> Step(const insn_t& insn, std::optional<int32_t> depth) {
        const op_t& a = insn.Operands[0];
        const op_t& b = insn.Operands[1];
        auto moved = [&](int32_t by) { return depth ? std::optional<int32_t>(*depth + by) : std::nullopt; };
        switch (insn.itype) {
            case I_push:
                // Depth counts bytes below the return address, so a word push adds 2.
                return moved(a.dtyp == dt_word ? 2 : 4);
            case I_pop:
                return moved(a.dtyp == dt_word ? -2 : -4);
            case I_sub:
            case I_add:
                if (!IsRegister(a, kEsp)) return depth;
                if (b.type != o_imm) return std::nullopt;
                // sub esp, 20h adds 0x20 and add esp, 8 subtracts 8. A register amount makes the
                // depth unknown.
                return moved(insn.itype == I_sub ? int32_t(b.value) : -int32_t(b.value));
            case I_mov:
                // The first mov ebp, esp at a known depth fixes the frame-pointer depth: right
                // after push ebp that is 4.
                if (IsRegister(a, kEbp) && IsRegister(b, kEsp) && depth && !framePointerDepth_)
                    framePointerDepth_ = depth;
                if (IsRegister(a, kEsp)) {
                    if (IsRegister(b, kEbp) && framePointerDepth_) return *framePointerDepth_;
                    return std::nullopt;
                }
                // Remembered because a stack probe grows the stack by eax.
                if (IsRegister(a, 0) && b.type == o_imm) lastEaxImmediate_ = int32_t(b.value);
                return depth;
            case I_leave:
                if (!framePointerDepth_) return std::nullopt;
                // leave restores esp from ebp and pops ebp, so frame-pointer depth 4 gives 0.
                return *framePointerDepth_ - 4;
            case I_lea:
                if (!IsRegister(a, kEsp)) return depth;
                if (BaseWithoutIndex(b) == kEsp) return moved(-int32_t(b.addr));
                // The displacement is read as signed, so lea esp, [ebp-10h] at frame-pointer depth
                // 4 gives 4+0x10=0x14.
                if (BaseWithoutIndex(b) == kEbp && framePointerDepth_) return *framePointerDepth_ - int32_t(b.addr);
                return std::nullopt;
            case I_and:
                // An and on esp aligns the stack by an amount that cannot be told.
                return IsRegister(a, kEsp) ? std::nullopt : depth;
            case I_call:
                if (a.type != o_near) return depth;
                // These helpers set up the frame, so the frame-pointer depth is taken as 4 unless
                // it is already known.
                if (IsFramePrologHelper(a.addr) && !framePointerDepth_) framePointerDepth_ = 4;
                if (IsStackProbe(a.addr)) return moved(lastEaxImmediate_);
                // The callee's purge pops arguments the caller pushed, so it is subtracted.
                return moved(-CalleePurge(a.addr));
            case I_callni:
                if (a.type != o_mem) return depth;
                return moved(-PurgeFromImportName(GetName(a.addr)).value_or(0));
            case I_retn:
                // The largest retn amount is kept, so Arguments covers arguments the function
                // removes even when they are never read.
                if (a.type == o_imm) retnBytes_ = std::max<uint32_t>(retnBytes_, a.value & 0xFFFF);
                return depth;
            default:
                break;
        }
        // These instructions are recognised by mnemonic text rather than by itype.
        const char* mnemonic = InsnMnemonic(insn.itype);
        if (std::strcmp(mnemonic, "pushad") == 0) return moved(32);
        if (std::strcmp(mnemonic, "popad") == 0) return moved(-32);
        if (std::strcmp(mnemonic, "pushfd") == 0) return moved(4);
        if (std::strcmp(mnemonic, "popfd") == 0) return moved(-4);
        return depth;
    }

    // The argument offset is the displacement less the depth less the 4-byte return address. At
    // depth 8, [esp+0Ch] gives 0; at frame-pointer depth 4, [ebp+8] gives 0. Frame-pointer
    // accesses are still read when the depth is unknown. Negative offsets (locals) and offsets of
    // kMaxArgumentBytes or more are dropped.
    void RecordAccesses(const insn_t& insn, std::optional<int32_t> depth) {
        for (int i = 0; i < kMaxOperands; ++i) {
            const op_t& op = insn.Operands[i];
            int base = BaseWithoutIndex(op);
            int32_t displacement = op.type == o_displ ? int32_t(op.addr) : 0;
            int32_t argument;
            if (base == kEsp && depth) {
                argument = displacement - *depth - 4;
            } else if (base == kEbp && framePointerDepth_) {
                argument = displacement - *framePointerDepth_ - 4;
            } else {
                continue;
            }
            if (argument < 0 || argument >= kMaxArgumentBytes) continue;
            // lea takes an address rather than reading, so it counts as one word.
            uint32_t width = insn.itype == I_lea ? 4 : Width(op.dtyp);
            accesses_.push_back({uint32_t(argument), width});
        }
    }

    // Argument members as [offset, end) pairs in whole words.
    std::vector<std::pair<uint32_t, uint32_t>> Arguments() const {
        std::vector<std::pair<uint32_t, uint32_t>> words;
        for (const auto& [offset, width] : accesses_)
            words.push_back({offset & ~3u, (offset + width + 3) & ~3u});
        std::sort(words.begin(), words.end());
        std::vector<std::pair<uint32_t, uint32_t>> members;
        uint32_t covered = 0;
        auto fillTo = [&](uint32_t to) {
            for (; covered < to; covered += 4) members.push_back({covered, covered + 4});
        };
        for (const auto& [offset, end] : words) {
            // Sorted order means only the last member can overlap: 0-8 followed by 4-8 stays one
            // member 0-8.
            if (!members.empty() && offset < members.back().second) {
                members.back().second = std::max(members.back().second, end);
                covered = members.back().second;
                continue;
            }
            fillTo(offset);
            members.push_back({offset, end});
            covered = end;
        }
        fillTo((retnBytes_ + 3) & ~3u);
        return members;
    }

    // Ids are global across frames, and names stay in the table until ClearFrames.
    static void AddMember(struc_t& frame, uint32_t offset, uint32_t size, const std::string& name) {
        auto& names = State().memberNames;
        member_t member;
        member.id = kMemberIdBase + uint32_t(names.size());
        member.soff = offset;
        member.eoff = offset + size;
        member.name = name;
        names.push_back(name);
        frame.members.push_back(std::move(member));
    }

    const func_t& function_;
    std::map<uint32_t, insn_t> instructions_;
    std::unordered_set<uint32_t> visited_;
    // The depth at which ebp took esp's value; unset when no frame pointer was found.
    std::optional<int32_t> framePointerDepth_;
    int32_t lastEaxImmediate_ = 0;
    uint32_t retnBytes_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> accesses_;  // argument offset, width
};

}  // namespace

struc_t* get_frame(const func_t* function) {
    if (!function) return nullptr;
    // The returned frame is owned by the cache and freed when it is rebuilt or when ClearFrames
    // runs.
    CachedFrame& cached = State().byStart[function->startEA];
    if (!cached.frame || cached.end != function->endEA) {
        cached.frame = FrameBuilder(*function).Build();
        cached.end = function->endEA;
    }
    return cached.frame.get();
}

uint32_t get_struc_last_offset(const struc_t* frame) {
    if (!frame || frame->members.empty()) return BADADDR;
    return frame->members.back().soff;
}

// Members are in increasing offset order, as Build adds them, so the first from the back below
// offset is the previous one.
uint32_t get_struc_prev_offset(const struc_t* frame, uint32_t offset) {
    if (!frame) return BADADDR;
    for (auto it = frame->members.rbegin(); it != frame->members.rend(); ++it)
        if (it->soff < offset) return it->soff;
    return BADADDR;
}

member_t* get_member(const struc_t* frame, uint32_t offset) {
    if (!frame) return nullptr;
    for (const member_t& member : frame->members)
        if (offset >= member.soff && offset < member.eoff) return const_cast<member_t*>(&member);
    return nullptr;
}

// An unknown id writes an empty string and answers -1. A null buffer or zero size answers the full
// name length. Otherwise the name is truncated to fit and the copied length is answered.
long get_member_name(uint32_t memberId, char* buffer, size_t bufferSize) {
    const auto& names = State().memberNames;
    if (memberId < kMemberIdBase || memberId - kMemberIdBase >= names.size()) {
        if (buffer && bufferSize) buffer[0] = '\0';
        return -1;
    }
    const std::string& name = names[memberId - kMemberIdBase];
    if (!buffer || bufferSize == 0) return long(name.size());
    size_t length = std::min(name.size(), bufferSize - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return long(length);
}

void ClearFrames() {
    // Also resets the id counters and frees every frame handed out.
    State() = FrameState();
}

}  // namespace host
