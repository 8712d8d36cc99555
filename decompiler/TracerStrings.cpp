// The string instructions. A `rep movsd`, `rep stosd`, `repe cmpsb` or
// `repne scasb` loop is what the compiler makes of memcpy, memset, memcmp and
// strlen/strcat; recognising the loop with the instructions that load its
// registers turns it into one INLINE node. The copy loop is recognised; the
// other string instructions met while the nodes are built are reported.
#include <algorithm>

#include "decompiler/InstructionEffects.h"
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
#include "host/itype.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"

namespace tracer {

namespace {

// Whether the instruction carries the prefix and its second operand the width
// that the loop of a string routine has.
bool LoopForm(const Step& s, uint16_t prefix, uint8_t width) {
    return (s.in.insn.auxpref & prefix) != 0 && s.in.opCount >= 2 && s.Op(1).dtyp == width;
}

// Whether the last node is an INLINE node that covers this instruction.
bool InsideInlineNode(const Step& s) {
    NodeLink* last = s.f.nodes.Next;
    while (last && last->Next) last = last->Next;
    return last && last->Node && last->Node->Kind == kNodeInline && last->Node->Start <= s.at &&
           s.at <= last->Node->End;
}

// The writers that count as a register's load: mov, movzx, movsx, lea, add,
// sub and xor into any width of it.
bool WritesRegister(const Instruction& in, int32_t reg) {
    switch (in.itype()) {
        case host::I_mov: case host::I_movzx: case host::I_movsx: case host::I_lea:
        case host::I_add: case host::I_sub: case host::I_xor:
            return in.opCount >= 1 && RegisterIndex(RegisterNumber(in.ops[0])) == RegisterIndex(reg);
        default:
            return false;
    }
}

// The instruction that loaded a register, searched backwards from `from`
// (included): the nearest writer; at a call instruction the start of the
// call node whose result is that register; -1 when none is known.
int32_t FindRegisterDef(const vFunction& f, int32_t from, int32_t reg) {
    for (int32_t i = std::min(from, int32_t(f.instructions.size()) - 1); i >= 0; --i) {
        const Instruction& in = f.instructions[size_t(i)];
        if (in.IsCall()) {
            for (const NodeLink* link = f.nodes.Next; link; link = link->Next) {
                const auto* call = dynamic_cast<const vCall*>(link->Node);
                if (call && call->Kind == kNodeCall && call->Start <= i && i <= call->End && call->RetValue &&
                    call->ResultRegister == reg)
                    return call->Start;
            }
            return -1;
        }
        if (WritesRegister(in, reg)) return i;
    }
    return -1;
}

bool IsRegImm(const Instruction& in, uint16_t itype, int32_t reg, uint32_t value) {
    return in.itype() == itype && in.opCount >= 2 && IsRegisterOperand(in.ops[0], reg) &&
           in.ops[1].type == host::o_imm && in.ops[1].value == value;
}

// The nearest instruction of this kind, register and immediate searched
// backwards from `from` up to a call or the start; -1 if none.
int32_t FindKindRegImmBefore(const vFunction& f, int32_t from, uint16_t itype, int32_t reg, uint32_t value) {
    for (int32_t i = from - 1; i >= 0; --i) {
        const Instruction& in = f.instructions[size_t(i)];
        if (in.IsCall()) return -1;
        if (IsRegImm(in, itype, reg, value)) return i;
    }
    return -1;
}

// Whether an instruction after `from` and before `to`, other than `allowed`,
// changes the register: the loaded value would not be the one the loop uses.
bool ChangedBetween(const vFunction& f, int32_t from, int32_t to, int32_t reg, int32_t allowed) {
    const uint32_t bit = 1u << RegisterIndex(reg);
    for (int32_t i = from + 1; i < to; ++i) {
        if (i != allowed && (EffectsOf(f.instructions[size_t(i)], false).writes & bit) != 0) return true;
    }
    return false;
}

bool IsByteCopyLoop(const Instruction& in) {
    return in.itype() == host::I_movs && (in.insn.auxpref & host::aux_rep) != 0 && in.opCount >= 2 &&
           in.ops[1].dtyp == host::dt_byte;
}

// `mov r, ecx` searched backwards from `from`; the register r through `saved`.
int32_t FindCountSave(const vFunction& f, int32_t from, int32_t* saved) {
    for (int32_t i = from - 1; i >= 0; --i) {
        const Instruction& in = f.instructions[size_t(i)];
        if (in.IsCall()) return -1;
        if (in.itype() == host::I_mov && in.opCount >= 2 && IsRegisterOperand(in.ops[1], kRegEcx) &&
            RegisterNumber(in.ops[0]) >= kRegEax && RegisterNumber(in.ops[0]) <= kRegEdi) {
            *saved = RegisterNumber(in.ops[0]);
            return i;
        }
    }
    return -1;
}

// `rep movsd` with the loads of esi, edi and ecx before it: memcpy. The
// compiler copies a byte count as `mov r, ecx; shr ecx, 2; rep movsd;
// mov ecx, r; and ecx, 3; rep movsb`, which is one copy of ecx's loaded
// bytes; a bare `rep movsd` copies ecx dwords.
bool RecogniseMemcpy(Step& s) {
    vFunction& f = s.f;
    const int32_t sourceDef = FindRegisterDef(f, s.at - 1, kRegEsi);
    const int32_t targetDef = FindRegisterDef(f, s.at - 1, kRegEdi);
    const int32_t countDef = FindRegisterDef(f, s.at - 1, kRegEcx);
    if (sourceDef < 0 || targetDef < 0 || countDef < 0) return false;
    int32_t saved = -1;
    const int32_t save = FindCountSave(f, s.at, &saved);
    const int32_t shift = FindKindRegImmBefore(f, s.at, host::I_shr, kRegEcx, 2);
    // The byte tail directly follows: mov ecx, r; and ecx, 3; rep movsb.
    const auto next = size_t(s.at + 1);
    const bool tail = save >= 0 && next + 2 < f.instructions.size() && f.instructions[next].itype() == host::I_mov &&
                      f.instructions[next].opCount >= 2 && IsRegisterOperand(f.instructions[next].ops[0], kRegEcx) &&
                      IsRegisterOperand(f.instructions[next].ops[1], saved) &&
                      IsRegImm(f.instructions[next + 1], host::I_and, kRegEcx, 3) &&
                      IsByteCopyLoop(f.instructions[next + 2]);
    const int32_t end = tail ? s.at + 3 : s.at;
    // A shifted count without the byte tail copies a count of bytes rounded
    // down: not the copy of a whole count, so left unrecognised.
    const bool bytesLoaded = shift > countDef;
    if (bytesLoaded != tail) return false;
    // The saved count is the loaded one, unchanged until the tail reads it.
    if (tail && (save < countDef || save > shift || ChangedBetween(f, save, s.at, saved, -1))) return false;
    if (ChangedBetween(f, sourceDef, s.at, kRegEsi, -1) || ChangedBetween(f, targetDef, s.at, kRegEdi, -1) ||
        ChangedBetween(f, countDef, s.at, kRegEcx, shift))
        return false;
    int32_t start = std::min({sourceDef, targetDef, countDef});
    if (tail) start = std::min({start, save, shift});
    start = std::max(start, f.blockStart);
    auto* node = new vCall(kNodeInline, start, end, kAdjustNotStart, kInlineMemcpy);
    node->ArgRegisters.Add(ArgRegister{kRegEdi, targetDef, 0, 1});
    node->ArgRegisters.Add(ArgRegister{kRegEsi, sourceDef, 0, 1});
    node->ArgRegisters.Add(ArgRegister{kRegEcx, countDef, 0, tail ? 1 : 4});
    Append(&f.nodes, node);
    f.blockStart = end + 1;
    for (int32_t reg : {kRegEdi, kRegEsi, kRegEcx}) gRegisters.MarkRegisterRead(reg, true);
    return true;
}

// The recogniser of a string routine; only the copy loop is recognised.
bool RecogniseStringRoutine(Step& s, int32_t routine) {
    return routine == kInlineMemcpy && RecogniseMemcpy(s);
}

int StringInstruction(Step& s, bool loop, int32_t routine, const char* message) {
    if (s.compiling) return 0;
    if (loop && RecogniseStringRoutine(s, routine)) return 0;
    return Error(message);
}

}  // namespace

int TraceMovs(Step& s) {
    // In the compile phase every traced movs lies inside a recognised loop.
    if (s.compiling || InsideInlineNode(s)) {
        gRegisters.MarkRegisterRead(kRegEcx, true);
        return 0;
    }
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_dword), kInlineMemcpy,
                             "Movs: cannot identify memcpy function!");
}

int TraceStos(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_dword), kInlineMemset,
                             "Stos: cannot identify memset function!");
}

int TraceCmps(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_byte), kInlineMemcmp,
                             "Cmps: cannot identify memcmp function!");
}

int TraceScas(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_repne, host::dt_byte), kInlineStrlen,
                             "Scas: cannot identify strlen(strcat) function!");
}

}  // namespace tracer
