// The compiler's inline string loops. A `repne scasb`, `rep movsd`,
// `rep stosd` or `repe cmpsb` together with the instructions that load its
// registers is what the compiler makes of strlen, strcat, memcpy, memset and
// memcmp. Each recogniser runs at the string instruction while the nodes are
// built; when the loop has its set-up it appends one INLINE node over the whole
// sequence, moves `blockStart` past it and answers true.
#pragma once

#include <cstdint>

#include "decompiler/TracerSupport.h"

class vFunction;

namespace tracer {

// `repne scasb`: strlen when `not ecx` follows (strlen(s) + 1 without the
// final `dec ecx`), else strcat.
bool RecogniseStrlen(Step& s);
// `rep movsd`: memcpy.
bool RecogniseMemcpy(Step& s);
// `rep stosd`: memset.
bool RecogniseMemset(Step& s);
// `repe cmpsb; jz; sbb edx, edx; sbb edx, -1`: memcmp.
bool RecogniseMemcmp(Step& s);

// While the nodes are built: whether instruction `at` lies inside the string
// loop recognised last (after its string instruction, within its INLINE
// node), which stands for the instruction's effect. At the node's last
// instruction the routine's result register is recorded as set.
bool SkipInsideStringLoop(const vFunction& f, int32_t at);

}  // namespace tracer
