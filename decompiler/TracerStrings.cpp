// The string instructions. A `rep movsd`, `rep stosd`, `repe cmpsb` or
// `repne scasb` starts the recognition of the compiler's inline string loop
// it belongs to (StringLoops.cpp); any other form, or a loop without its
// set-up, is reported.
#include "decompiler/Registers.h"
#include "decompiler/StringLoops.h"
#include "decompiler/TracerSupport.h"
#include "host/itype.h"

namespace tracer {

namespace {

// Whether the instruction carries the prefix and its second operand the width
// that the loop of a string routine has.
bool LoopForm(const Step& s, uint16_t prefix, uint8_t width) {
    return (s.in.insn.auxpref & prefix) != 0 && s.in.opCount >= 2 && s.Op(1).dtyp == width;
}

// While the nodes are built: the loop's node, or the instruction's message.
int StringInstruction(Step& s, bool loop, bool (*recognise)(Step&), const char* message) {
    if (s.compiling) return 0;
    if (loop && recognise(s)) return 0;
    return Error(message);
}

}  // namespace

int TraceMovs(Step& s) {
    if (s.compiling) {
        gRegisters.MarkRegisterRead(kRegEcx, true);
        return 0;
    }
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_dword), RecogniseMemcpy,
                             "Movs: cannot identify memcpy function!");
}

int TraceStos(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_dword), RecogniseMemset,
                             "Stos: cannot identify memset function!");
}

int TraceCmps(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_rep, host::dt_byte), RecogniseMemcmp,
                             "Cmps: cannot identify memcmp function!");
}

int TraceScas(Step& s) {
    return StringInstruction(s, LoopForm(s, host::aux_repne, host::dt_byte), RecogniseStrlen,
                             "Scas: cannot identify strlen(strcat) function!");
}

}  // namespace tracer
