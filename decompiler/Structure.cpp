/*
 * Runs the structuring passes over one function in a fixed order and dumps the node list under a
 * numbered label after each pass that reports a change. Early passes fix node bounds, catch nodes,
 * conditional data and assignments. If a condition jumps to its own start, node creation is asked
 * to run again instead of going on. Later passes build loops, switches, tails and IFs, then order,
 * nest and pack the blocks, and any of those last three steps can stop structuring with 1.
 */
#include "decompiler/Structure.h"

#include "decompiler/AssignmentPoints.h"
#include "decompiler/CallResults.h"
#include "decompiler/ConditionalData.h"
#include "decompiler/ExceptionFrames.h"
#include "decompiler/IncrementPasses.h"
#include "decompiler/StructureBuilders.h"
#include "decompiler/StructurePasses.h"
#include "decompiler/SwitchPasses.h"
#include "decompiler/vFunction.h"

namespace {

void DumpIf(vFunction& function, bool changed, const char* label) {
    if (changed) function.Dump(label);
}

}  // namespace

int Structure(vFunction& function) {
    // Bitwise | makes both passes run every time; || would skip JumpBoundsPass whenever the first
    // pass reported a change.
    bool bounds = PostIncrementArgumentsPass(function) | JumpBoundsPass(function);
    if (function.catchInfo) bounds |= PlaceCatchNodes(function) != 0;
    DumpIf(function, bounds, "002");
    DumpIf(function, ConditionalDataPass(function), "003");
    if (!function.noAssignPass) {
        // The same bitwise | runs both placement passes. AssignBeforeOverwrite runs whatever they
        // answer, but its own result is not counted toward the dump.
        const bool placed = AssignAcrossLinks(function) | AssignAcrossBranches(function);
        AssignBeforeOverwrite(function);
        DumpIf(function, placed, "004");
    }
    DumpIf(function, FillGapsPass(function), "005");
    // A condition that jumps to its own start cannot be structured. Its instruction is handed back
    // through restartAt, and 0 here means "build the nodes again", not a finished tree.
    if (const int32_t restart = RestartInstruction(function); restart >= 0) {
        function.restartAt = restart;
        return 0;
    }
    DumpIf(function, AbsorbedAssignmentsPass(function), "006");
    DumpIf(function, BackwardJumpsPass(function), "007");
    DumpIf(function, ConditionalValuesPass(function), "008");
    DumpIf(function, JoinDummiesPass(function), "009");
    DumpIf(function, CallResultsPass(function), "010");
    DumpIf(function, AssignInChainPass(function), "011");
    DumpIf(function, BuildLoopsPass(function), "012");
    DumpIf(function, SwitchesPass(function), "013");
    DumpIf(function, SharedTailsPass(function), "014");
    DumpIf(function, JumpTailsPass(function), "015");
    DumpIf(function, FinishSwitchesPass(function), "016");
    DumpIf(function, SharedTargetsPass(function), "017");
    DumpIf(function, FinishJumpsPass(function), "018");
    bool failed = false;
    const bool moved = OrderBlocksPass(function, &failed);
    DumpIf(function, moved, "019");
    if (failed) return 1;
    DumpIf(function, NestElsesPass(function), "020");
    DumpIf(function, SwitchBodiesPass(function, &failed), "021");
    if (failed) return 1;
    PackNodes(function, &failed);
    // The final tree is dumped even when packing failed.
    function.Dump("blk");
    return failed ? 1 : 0;
}
