// The block loops of INLINE memcpy and memset nodes: the count in bytes, and
// a copy of one whole structure between two pointers to it as a structure
// assignment.
#include <cstdint>
#include <limits>

#include "cpp/vCppCall.h"
#include "cpp/vCppExp.h"
#include "decompiler/CallPlacement.h"
#include "decompiler/NodeCompilers.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "operands/Members.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymType.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/VarOperator.h"

namespace nodecompile {

namespace {

// The structure a pointer value points to directly (one pointer level).
vSymTypeUDT* PointeeStructure(const Var& pointer) {
    return operands::StructureOf(operands::WithoutTypedefs(operands::PointeeOf(pointer.Type())));
}

// `*pointer` as one value of the structure's type.
Var Dereferenced(const Var& pointer, vSymTypeUDT* structure) {
    Var object = pointer;
    operands::AppendIndex(object, Var(0));
    object.typeRef = TypeRef{structure, pointer.Type(), -1};
    object.wholeObject = 1;
    object.state = kVarBuilt;
    return object;
}

}  // namespace

// A known count prints as a plain number.
void CountInBytes(Var& count, int32_t unitBytes, int32_t extraBytes) {
    const int64_t bytes = int64_t(count.value) * unitBytes + extraBytes;
    if (count.IsConstant() && count.IsSingle() && bytes <= std::numeric_limits<int32_t>::max() && bytes >= 0) {
        count.SetConstant(int32_t(bytes));
        return;
    }
    if (unitBytes != 1) count.Append(kOpMul, unitBytes);
    if (extraBytes != 0) count.Append(kOpAdd, extraBytes);
}

std::unique_ptr<vCppExp> CopyStatement(vFunction& f, const vCall& node, std::unique_ptr<vCppCall> call) {
    if (node.ArgRegisters.Count() != 3 || call->arguments.Count() != 3) return call;
    Var& target = *call->arguments[0];
    Var& source = *call->arguments[1];
    Var& count = *call->arguments[2];
    CountInBytes(count, node.ArgRegisters[2].unitBytes, node.ArgRegisters[2].extraBytes);
    vSymTypeUDT* structure = PointeeStructure(source);
    const bool onStack = CopiesStructureArgument(f, node);
    const bool whole = structure && count.IsConstant() && count.IsSingle() && count.value > 0 &&
                       uint32_t(count.value) == structure->GetSize() &&
                       (onStack || PointeeStructure(target) == structure);
    if (!whole) return call;
    // A structure copied onto the stack is the argument of the call that
    // follows: the call takes the copied object as the assigned value.
    AssignPair pair;
    pair.instruction = node.End;
    pair.target = onStack ? Var("__$VarStack", kVarName) : Dereferenced(target, structure);
    pair.source = Dereferenced(source, structure);
    if (onStack) pair.target.typeRef.type = structure;
    pair.target.state = kVarBuilt;
    return std::make_unique<vCppAssign>(kAssignMem, pair, 0);
}

}  // namespace nodecompile
