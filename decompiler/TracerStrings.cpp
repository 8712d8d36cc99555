// The string instructions. A `rep movsd`, `rep stosd`, `repe cmpsb` or
// `repne scasb` loop is what the compiler makes of memcpy, memset, memcmp and
// strlen/strcat; recognising the loop with the instructions that load its
// registers turns it into one INLINE node. Until those recognisers exist,
// every string instruction met while the nodes are built is reported.
#include "decompiler/Registers.h"
#include "decompiler/TracerSupport.h"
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

// The recogniser of a string routine; none is built yet, so none answers.
bool RecogniseStringRoutine(Step&, int32_t) { return false; }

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
