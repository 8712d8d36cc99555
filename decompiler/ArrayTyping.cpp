/*
 * Recognises calls to the compiler's array iterator routines by exact callee name and types their
 * array argument. TypeIteratorArray takes the array, element size, count and function arguments,
 * then finds the class named by the function's entity or creates it, marking the function failed.
 * A class whose size is unknown takes the constant element size. When the array is a data symbol
 * and the count is a positive constant, the symbol is retyped as a fixed array of that class.
 */
#include "decompiler/ArrayTyping.h"

#include <cstring>
#include <string>

#include "decompiler/vFunction.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "operands/Members.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeUDT.h"

namespace {

constexpr const char* kIteratorRoutines[] = {
    "`vector constructor iterator'",
    "`eh vector constructor iterator'",
    "`eh vector destructor iterator'",
};

}  // namespace

bool IsArrayIteratorRoutine(const char* name) {
    for (const char* routine : kIteratorRoutines)
        if (std::strcmp(name, routine) == 0) return true;
    return false;
}

void TypeIteratorArray(vFunction& f, vCall& call) {
    if (!call.Callee || !IsArrayIteratorRoutine(call.Callee->name.c_str()) || call.NumArg() < 4 || !gSymTypes) return;
    Var* array = call.Arguments[0];
    const Var* size = call.Arguments[1];
    const Var* count = call.Arguments[2];
    const Var* function = call.Arguments[3];
    if (!array || !size || !count || !function || !function->entity) return;
    const std::string& className = function->entity->className;
    if (className.empty()) return;

    // A size that is not constant, or not positive, gives 0, which leaves the class's size alone.
    const uint32_t bytes = size->IsConstant() && size->value > 0 ? uint32_t(size->value) : 0;
    auto* udt = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, className));
    if (!udt) {
        // Having to create the class records the problem and fails the function, even when the
        // creation succeeds.
        udt = gSymTypes->CreateUDT(className, bytes, kUdtClass, 0, bytes != 0);
        f.AddProblem({kProblemEmptyType, nullptr, className, 0});
        f.failed = true;
        if (!udt) return;
    }
    // A class known only by name (from its constructor's name) takes the
    // element size the routine is given.
    if (bytes != 0 && !udt->HasFlag(kSymSizeKnown) && (udt->size == 0 || udt->size == 0xFFFFFFFFu)) {
        udt->size = bytes;
        udt->flags |= kSymSizeKnown;
    }

    vSymType* symbol = array->entity ? array->entity->symbol : nullptr;
    if (symbol && symbol->tag == kTagData && count->IsConstant() && count->value > 0) {
        // The product is taken in 64 bits: a 12-byte class times 1000 elements gives 12000. A
        // total above 32 bits leaves the symbol untyped.
        const uint64_t total = uint64_t(udt->size) * uint64_t(count->value);
        if (total > 0xFFFFFFFFull) return;
        vSymType* type = gSymTypes->CreateArray(count->value, udt, DefaultTypeForSize(4), uint32_t(total), true, true);
        symbol->SetType(type);
        symbol->flags |= kSymSizeKnown | kSymFixed;
        array->typeRef.type = type;
        return;
    }
    if (operands::IsThis(*array)) operands::FirstMember(*array);
}
