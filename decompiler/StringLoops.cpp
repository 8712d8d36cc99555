#include "decompiler/StringLoops.h"

#include <algorithm>
#include <initializer_list>

#include "decompiler/InstructionEffects.h"
#include "decompiler/InstructionSearch.h"
#include "decompiler/Registers.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"

namespace tracer {

namespace {

using search::Direction;

const Instruction* At(const vFunction& f, int32_t i) {
    return i >= 0 && size_t(i) < f.instructions.size() ? &f.instructions[size_t(i)] : nullptr;
}

bool IsRegOnly(const Instruction* in, uint16_t itype, int32_t reg) {
    return in && in->itype() == itype && in->opCount >= 1 && IsRegisterOperand(in->ops[0], reg);
}

bool IsRegReg(const Instruction* in, uint16_t itype, int32_t first, int32_t second) {
    return in && in->itype() == itype && in->opCount >= 2 && IsRegisterOperand(in->ops[0], first) &&
           IsRegisterOperand(in->ops[1], second);
}

bool IsRegImm(const Instruction* in, uint16_t itype, int32_t reg, uint32_t value) {
    return in && in->itype() == itype && in->opCount >= 2 && IsRegisterOperand(in->ops[0], reg) &&
           in->ops[1].type == host::o_imm && uint32_t(in->ops[1].value) == value;
}

// A string instruction whose second operand has the width; `prefix` 0 asks
// for one without a repeat prefix.
bool IsStringOp(const Instruction* in, uint16_t itype, uint8_t width, uint16_t prefix) {
    if (!in || in->itype() != itype || in->opCount < 2 || in->ops[1].dtyp != width) return false;
    const uint16_t repeat = in->insn.auxpref & (host::aux_rep | host::aux_repne);
    return prefix == 0 ? repeat == 0 : (repeat & prefix) != 0;
}

const NodeLink* LastLink(const vFunction& f) {
    const NodeLink* last = f.nodes.Next;
    while (last && last->Next) last = last->Next;
    return last;
}

// Whether a node of the top-level list already covers the instruction.
bool InsideNode(const vFunction& f, int32_t i) {
    for (const NodeLink* link = f.nodes.Next; link; link = link->Next) {
        if (link->Node && link->Node->Start <= i && i <= link->Node->End) return true;
    }
    return false;
}

// Whether an instruction after `from` and before `to`, other than the
// allowed ones, writes the register: the loaded value would not be the one
// the loop uses.
bool ChangedBetween(const vFunction& f, int32_t from, int32_t to, int32_t reg, std::initializer_list<int32_t> allowed) {
    const uint32_t bit = 1u << RegisterIndex(reg);
    for (int32_t i = std::max(from + 1, 0); i < to && size_t(i) < f.instructions.size(); ++i) {
        if (std::find(allowed.begin(), allowed.end(), i) != allowed.end()) continue;
        if ((EffectsOf(f.instructions[size_t(i)], false).writes & bit) != 0) return true;
    }
    return false;
}

// The instruction that loads a register for the loop at `at`; -1 when there
// is none, or when another instruction (the allowed ones excepted) changes
// the register before the loop.
int32_t LoopInput(const vFunction& f, int32_t at, int32_t reg, std::initializer_list<int32_t> allowed = {}) {
    const int32_t def = search::FindRegisterDef(f, at, reg);
    if (def < 0) return -1;
    // A call's result is loaded by the call instruction, the last of its node.
    int32_t loaded = def;
    for (int32_t i = def; i < at; ++i) {
        if (f.instructions[size_t(i)].IsCall()) loaded = i;
    }
    return ChangedBetween(f, loaded, at, reg, allowed) ? -1 : def;
}

int32_t Earliest(std::initializer_list<int32_t> indices) {
    int32_t earliest = -1;
    for (int32_t i : indices) {
        if (i >= 0 && (earliest < 0 || i < earliest)) earliest = i;
    }
    return earliest;
}

vCall* AppendLoop(Step& s, int32_t start, int32_t end, int32_t inlineId) {
    auto* node = new vCall(kNodeInline, std::max(start, s.f.blockStart), end, kAdjustNotStart, inlineId);
    Append(&s.f.nodes, node);
    s.f.blockStart = end + 1;
    return node;
}

void AddArgument(vCall& node, ArgRegister argument) {
    node.ArgRegisters.Add(argument);
    gRegisters.MarkRegisterRead(argument.reg, true);
}

// --- scans: strlen and strcat --------------------------------------------------

// The set-up of `repne scasb`: ecx := -1 (`or ecx, -1`, else `mov ecx, -1`)
// and al := 0 (`xor eax, eax`), both unchanged up to the scan.
struct ScanSetUp {
    int32_t count = -1;
    int32_t zero = -1;
};

bool FindScanSetUp(const vFunction& f, int32_t at, ScanSetUp* setUp) {
    setUp->count = search::FindKindRegImm(f, at, host::I_or, kRegEcx, 0xFFFFFFFFu, Direction::kBackward);
    if (setUp->count < 0)
        setUp->count = search::FindKindRegImm(f, at, host::I_mov, kRegEcx, 0xFFFFFFFFu, Direction::kBackward);
    setUp->zero = search::FindKindRegReg(f, at, host::I_xor, kRegEax, kRegEax, Direction::kBackward);
    return setUp->count >= 0 && setUp->zero >= 0 && !ChangedBetween(f, setUp->count, at, kRegEcx, {}) &&
           !ChangedBetween(f, setUp->zero, at, kRegEax, {});
}

// The zeroing of eax counts for the node's start unless an earlier node
// (the scan of another string) already holds it.
int32_t ScanStart(const vFunction& f, const ScanSetUp& setUp) {
    return Earliest({setUp.count, InsideNode(f, setUp.zero) ? -1 : setUp.zero});
}

// `repne scasb` without `not ecx` after it: the scan finds the end of the
// target string, `dec edi` steps back onto its terminator, and the source
// (esi) is copied there with `rep movsd` and a `rep movsb` for the rest.
bool RecogniseStrcat(Step& s) {
    vFunction& f = s.f;
    const int32_t at = s.at;
    ScanSetUp setUp;
    if (!FindScanSetUp(f, at, &setUp)) return false;
    const int32_t target = LoopInput(f, at, kRegEdi);
    const int32_t back = search::FindKindReg(f, at, host::I_dec, kRegEdi, Direction::kForward);
    const int32_t source = LoopInput(f, at, kRegEsi);
    const int32_t words = search::FindKind(f, at, host::I_movs, Direction::kForward);
    if (target < 0 || back < 0 || source < 0 || back > words ||
        !IsStringOp(At(f, words), host::I_movs, host::dt_dword, host::aux_rep))
        return false;
    const int32_t bytes = search::FindKind(f, words, host::I_movs, Direction::kForward);
    if (!IsStringOp(At(f, bytes), host::I_movs, host::dt_byte, host::aux_rep)) return false;
    if (ChangedBetween(f, at, words, kRegEsi, {}) || ChangedBetween(f, at, words, kRegEdi, {back})) return false;

    ArgRegister sourceArgument{kRegEsi, source, 0, 1};
    int32_t start = Earliest({ScanStart(f, setUp), source});
    // `repne scasb; not ecx; sub edi, ecx; mov esi, edi`: the source's length
    // was taken first (a strlen node) and edi moved back to the source's
    // start. That scan is part of this strcat, whose source is the string it
    // scanned.
    const NodeLink* last = LastLink(f);
    const auto* scan = last ? dynamic_cast<const vCall*>(last->Node) : nullptr;
    if (scan && scan->Kind == kNodeInline && scan->InlineId == kInlineStrlen && scan->PlusOne &&
        scan->ArgRegisters.Count() == 1 && IsRegReg(At(f, source), host::I_mov, kRegEsi, kRegEdi) &&
        scan->End + 1 < source && IsRegReg(At(f, scan->End + 1), host::I_sub, kRegEdi, kRegEcx)) {
        sourceArgument = scan->ArgRegisters[0];
        start = scan->Start;
        f.blockStart = scan->Start;
        Remove(const_cast<NodeLink*>(last));
    }
    vCall* node = AppendLoop(s, start, bytes, kInlineStrcat);
    AddArgument(*node, ArgRegister{kRegEdi, target, 0, 1});
    AddArgument(*node, sourceArgument);
    gRegisters.MarkRegisterRead(kRegEsi, true);
    return true;
}

// --- block loops: memcpy and memset ----------------------------------------------

// A byte count n is done as `mov r, ecx; shr ecx, 2` before the dword loop
// and `mov ecx, r; and ecx, 3` with a byte loop after it.
struct ByteCount {
    int32_t save = -1;   // mov r, ecx
    int32_t saved = -1;  // r
    int32_t shift = -1;  // shr ecx, 2
    int32_t tail = -1;   // the byte loop after the dword loop
};

// The byte loop of kind `itype` after the dword loop at `at`, when
// `mov ecx, r; and ecx, 3` lead to it; -1 without one.
int32_t ByteTail(const vFunction& f, int32_t at, int32_t saved, uint16_t itype) {
    const Instruction* next = At(f, at + 1);
    if (!next || next->itype() != host::I_mov || next->opCount < 2 || !IsRegisterOperand(next->ops[0], kRegEcx) ||
        !IsRegisterOperand(next->ops[1], saved))
        return -1;
    const int32_t mask = search::FindKindRegImm(f, at + 1, host::I_and, kRegEcx, 3, Direction::kForward);
    return mask >= 0 && IsStringOp(At(f, mask + 1), itype, host::dt_byte, host::aux_rep) ? mask + 1 : -1;
}

ByteCount FindByteCount(const vFunction& f, int32_t at, uint16_t itype) {
    ByteCount count;
    count.save = search::FindKindRegReg(f, at, host::I_mov, -1, kRegEcx, Direction::kBackward);
    if (count.save >= 0) {
        count.saved = RegisterNumber(f.instructions[size_t(count.save)].ops[0]);
        if (count.saved < kRegEax || count.saved > kRegEdi || count.saved == kRegEcx) count.save = count.saved = -1;
    }
    count.shift = search::FindKindRegImm(f, at, host::I_shr, kRegEcx, 2, Direction::kBackward);
    if (count.save >= 0) count.tail = ByteTail(f, at, count.saved, itype);
    return count;
}

// Whether the count register's load fits the loop's form: a count of bytes
// (shifted before the loop) goes with the byte tail, a count of dwords goes
// without; a shifted count without the tail would copy a byte count rounded
// down, which no routine does.
bool CountFits(const vFunction& f, int32_t at, int32_t countDef, const ByteCount& count) {
    const bool bytesLoaded = count.shift > countDef;
    if (bytesLoaded != (count.tail >= 0)) return false;
    // The saved count is the loaded one, unchanged until the tail reads it.
    return count.tail < 0 ||
           (count.save >= countDef && count.save <= count.shift && !ChangedBetween(f, count.save, at, count.saved, {}));
}

}  // namespace

bool RecogniseStrlen(Step& s) {
    vFunction& f = s.f;
    const int32_t at = s.at;
    if (!IsRegOnly(At(f, at + 1), host::I_not, kRegEcx)) return RecogniseStrcat(s);
    ScanSetUp setUp;
    if (!FindScanSetUp(f, at, &setUp)) return false;
    const int32_t string = LoopInput(f, at, kRegEdi);
    if (string < 0) return false;
    // `not ecx` leaves the length with its terminator; `dec ecx` drops it.
    const bool terminatorDropped =
        search::FindKindReg(f, at, host::I_dec, kRegEcx, Direction::kForward) == at + 2;
    vCall* node = AppendLoop(s, ScanStart(f, setUp), terminatorDropped ? at + 2 : at + 1, kInlineStrlen);
    AddArgument(*node, ArgRegister{kRegEdi, string, 0, 1});
    node->PlusOne = terminatorDropped ? 0 : 1;
    node->RetValue = 1;
    node->ResultRegister = kRegEcx;
    gRegisters.MarkRegisterRead(kRegEcx, true);
    return true;
}

// `rep movsd` with the loads of esi, edi and ecx before it. A bare
// `rep movsd` copies ecx dwords; `mov r, ecx; shr ecx, 2; rep movsd;
// mov ecx, r; and ecx, 3; rep movsb` is one copy of ecx's loaded bytes.
bool RecogniseMemcpy(Step& s) {
    vFunction& f = s.f;
    const int32_t at = s.at;
    const ByteCount bytes = FindByteCount(f, at, host::I_movs);
    const int32_t source = LoopInput(f, at, kRegEsi);
    const int32_t target = LoopInput(f, at, kRegEdi);
    const int32_t count = LoopInput(f, at, kRegEcx, {bytes.shift});
    if (source < 0 || target < 0 || count < 0 || !CountFits(f, at, count, bytes)) return false;
    const bool tail = bytes.tail >= 0;
    int32_t start = Earliest({source, target, count});
    if (tail) start = Earliest({start, bytes.save, bytes.shift});
    vCall* node = AppendLoop(s, start, tail ? bytes.tail : at, kInlineMemcpy);
    AddArgument(*node, ArgRegister{kRegEdi, target, 0, 1});
    AddArgument(*node, ArgRegister{kRegEsi, source, 0, 1});
    AddArgument(*node, ArgRegister{kRegEcx, count, 0, tail ? 1 : 4});
    return true;
}

// `rep stosd` with the loads of edi, eax (the fill) and ecx before it. A
// count of dwords may be followed by `stosw` and `stosb` for the bytes past
// the last dword; a count of bytes has the byte tail of memcpy with
// `rep stosb`.
bool RecogniseMemset(Step& s) {
    vFunction& f = s.f;
    const int32_t at = s.at;
    const ByteCount bytes = FindByteCount(f, at, host::I_stos);
    const int32_t target = LoopInput(f, at, kRegEdi);
    const int32_t count = LoopInput(f, at, kRegEcx, {bytes.shift});
    const int32_t fill = LoopInput(f, at, kRegEax);
    if (target < 0 || count < 0 || fill < 0 || !CountFits(f, at, count, bytes)) return false;
    const bool tail = bytes.tail >= 0;
    int32_t end = at;
    int32_t extra = 0;
    if (tail) {
        end = bytes.tail;
    } else {
        for (const Instruction* in = At(f, end + 1); in; in = At(f, end + 1)) {
            if (IsStringOp(in, host::I_stos, host::dt_word, 0)) extra += 2;
            else if (IsStringOp(in, host::I_stos, host::dt_byte, 0)) extra += 1;
            else break;
            ++end;
        }
    }
    int32_t start = Earliest({target, count, InsideNode(f, fill) ? -1 : fill});
    if (tail) start = Earliest({start, bytes.save, bytes.shift});
    vCall* node = AppendLoop(s, start, end, kInlineMemset);
    AddArgument(*node, ArgRegister{kRegEdi, target, 0, 1});
    AddArgument(*node, ArgRegister{kRegEax, fill, 0, 1});
    AddArgument(*node, ArgRegister{kRegEcx, count, extra, tail ? 1 : 4});
    return true;
}

// `repe cmpsb; jz L; sbb edx, edx; sbb edx, -1; L:` with edx zeroed before:
// edx is 0 for equal blocks, else -1 or 1 as the byte at esi is below or
// above the one at edi. esi holds the first block of the comparison.
bool RecogniseMemcmp(Step& s) {
    vFunction& f = s.f;
    const int32_t at = s.at;
    const Instruction* jump = At(f, at + 1);
    if (!jump || jump->itype() != host::I_jz || !IsRegReg(At(f, at + 2), host::I_sbb, kRegEdx, kRegEdx) ||
        !IsRegImm(At(f, at + 3), host::I_sbb, kRegEdx, 0xFFFFFFFFu))
        return false;
    // The jump skips the two sbb: equal blocks keep edx at 0.
    if (size_t(at + 1) < f.jumpMap.size() && f.jumpMap[size_t(at + 1)].target != at + 4) return false;
    const int32_t first = LoopInput(f, at, kRegEsi);
    const int32_t second = LoopInput(f, at, kRegEdi);
    const int32_t count = LoopInput(f, at, kRegEcx);
    const int32_t result = LoopInput(f, at, kRegEdx);
    if (first < 0 || second < 0 || count < 0 || result < 0) return false;
    vCall* node = AppendLoop(s, Earliest({first, second, count}), at + 3, kInlineMemcmp);
    AddArgument(*node, ArgRegister{kRegEsi, first, 0, 1});
    AddArgument(*node, ArgRegister{kRegEdi, second, 0, 1});
    AddArgument(*node, ArgRegister{kRegEcx, count, 0, 1});
    node->RetValue = 1;
    node->ResultRegister = kRegEdx;
    gRegisters.SetRegisterState(kRegEdx, kVarSet);
    return true;
}

bool SkipInsideStringLoop(const vFunction& f, int32_t at) {
    // Instructions still to trace lie at or after blockStart, which a
    // recognised loop moves past its node.
    if (at >= f.blockStart) return false;
    const NodeLink* last = LastLink(f);
    const auto* node = last ? dynamic_cast<const vCall*>(last->Node) : nullptr;
    if (!node || node->Kind != kNodeInline || node->InlineId < kInlineStrlen || node->InlineId > kInlineMemcmp ||
        at < node->Start || at > node->End)
        return false;
    // The result register holds the routine's result from the last
    // instruction on; later reads find it there.
    if (at == node->End && node->RetValue) gRegisters.SetRegisterState(node->ResultRegister, kVarSet);
    return true;
}

}  // namespace tracer
