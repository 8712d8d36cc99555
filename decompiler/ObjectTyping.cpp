// The object of a member call typed by the call: a global object whose type
// says nothing takes the method's class, and the memory `operator new`
// returned becomes a pointer to the class whose constructor it is given to.
#include <memory>
#include <vector>

#include "decompiler/CallPlacement.h"
#include "decompiler/EmulatedStack.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeData.h"

namespace {

// A structure, or a pointer, reference or array that leads to one.
bool LeadsToStructure(vSymType* type) {
    if (!type) return false;
    TypeDeclaratorList levels;
    vSymType* base = operands::WithoutTypedefs(type->StripDeclarators(levels));
    return base && base->IsUDT();
}

// The class the callee belongs to; created empty (and recorded as a problem
// of the function) when the debug information does not know it.
vSymType* CalleeClass(vFunction& f, const CppName& callee) {
    if (vSymType* udt = gSymTypes->FindType(kTagUDT, callee.className)) return udt;
    vSymType* udt = callee.ClassType();
    if (udt) f.AddProblem({kProblemEmptyType, nullptr, callee.className, 0});
    return udt;
}

// A method called on a global object types the object's data symbol.
void TypeGlobalObject(vFunction& f, vCall& call) {
    CppName& callee = *call.Callee;
    Var& object = call.RegValue1;
    vSymType* owner = object.typeRef.owner;
    if (!owner || owner->tag != kTagData) return;
    auto* symbol = static_cast<vSymTypeData*>(owner);
    vSymType* udt = CalleeClass(f, callee);
    if (!udt || symbol->HasFlag(kSymFixed)) return;
    if (symbol->HasFlag(kSymSizeKnown) && symbol->GetSize() == 4) {
        vSymType* pointer = gSymTypes->CreatePointer(udt, false);
        object.typeRef.type = pointer;
        symbol->SetType(pointer);
        return;
    }
    object.typeRef.type = udt;
    symbol->SetType(udt);
    symbol->SetFlag(kSymSizeKnown, true);
    symbol->SetFlag(kSymFixed, true);
}

// The result of a call handed to a constructor as its object: the memory
// of a new object of the constructor's class. Every copy of that value (the
// register the compiler keeps it in for the `delete`, a stack slot) becomes
// a pointer to the class. Copies are the values equal to the one in ecx: a
// call's result is one value until it is combined with anything.
void TypeNewObject(vFunction& f, vCall& call) {
    CppName& callee = *call.Callee;
    const Var object = call.RegValue1;
    if (!callee.IsConstructor() || object.kind != kVarCall || !object.IsSingle()) return;
    vSymType* udt = CalleeClass(f, callee);
    if (!udt) return;
    const TypeRef typed{gSymTypes->CreatePointer(udt, false), nullptr, -1};
    call.RegValue1.typeRef = typed;
    for (int32_t reg = kRegEax; reg <= kRegEdi; ++reg) {
        Var* held = gRegisters.Reg(reg);
        if (held && held->Equals(object)) held->typeRef = typed;
    }
    for (std::unique_ptr<Var>& entry : f.stack.entries) {
        if (entry && entry->Equals(object)) entry->typeRef = typed;
    }
}

}  // namespace

void TypeCallObject(vFunction& f, vCall& call) {
    const Var& object = call.RegValue1;
    if (!call.Callee || call.RegArg1 != -1 || object.state < kVarSet || call.Callee->className.empty() || !gSymTypes)
        return;
    if (LeadsToStructure(object.Type())) return;
    TypeGlobalObject(f, call);
    TypeNewObject(f, call);
}
