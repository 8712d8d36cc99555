/*
 * Builds the statement of a traced CALL node from the compile trace's registers, stack and x87
 * stack. BuildCallStatement first gathers register arguments, the structure-result destination and
 * a stacked object, then takes each argument in order, falling back on the pending statements when
 * no push gave one. It then resolves what is called, stores the call's result through PlaceResult,
 * and pops the argument words when the callee removes them. Shared state is gRegisters, gFpu and
 * the function's stack; ecx and edx are emptied once the arguments are taken.
 */
#include "decompiler/CallStatement.h"

#include <algorithm>
#include <string>

#include "decompiler/CallPlacement.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "operands/ResolveOperand.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"

namespace {


// Takes exactly one word. The cursor's stack count goes along with it, and that count later bounds
// the words popped for a callee that removes its arguments.
Var OneStackWord(vFunction& f, ArgumentCursor* cursor) {
    int32_t one = 1;
    return TakeStackArgument(f.stack, &one, &cursor->stack, true);
}

// The called object of a method call: a `this` or table pointer whose last
// element names the object stands for the object itself.
Var CalledObject(const vCall& call) {
    // An empty or unknown value is returned as it stands; a bare "vftable" gives an empty Var.
    Var object = call.RegValue1;
    if (object.state == kVarEmpty || object.state == kVarUnknown) return object;
    if (object.name == "vftable") return Var();
    const Var* last = object.Last();
    // Example: a chain of more than one element ending in "vftable" or "...this" loses that
    // element; when a dot joined it, what remains is marked as the whole object.
    if (!object.IsSingle() && (last->name == "vftable" || text::EndsWith(last->name, "this"))) {
        bool dotted = object.LastOperator() == kOpDot;
        object.RemoveLast();
        if (dotted) object.wholeObject = 1;
    }
    return object;
}

// The value the call leaves: "func" in eax or on the x87 stack, printed
// through the statement.
void PlaceResult(vFunction&, vCall& call, vCppCall& statement) {
    CppName& callee = *call.Callee;
    Var* eax = gRegisters.Reg(kRegEax);
    // With no return value, eax is emptied and its phrase source cut, so no later read prints this
    // call.
    if (!call.RetValue) {
        eax->phraseSource = nullptr;
        gRegisters.SetRegisterState(kRegEax, kVarEmpty);
        return;
    }
    Var value("func", kVarCall);
    value.state = kVarSet;
    // Three cases: a result sent to a register is named "eax"; a returned structure is the
    // destination already in statement.result, held by address; otherwise the value points back at
    // the statement it prints through.
    if (call.ResultToRegister) {
        value.SetName("eax", kVarCall);
        value.addressing = callee.PassingCode(-1);
        statement.resultRegister = kRegEax;
    } else if (call.ReturnsStruct) {
        value = statement.result;
        value.addressing = kAddrAddress;
        value.wholeObject = 1;
    } else {
        value.addressing = callee.PassingCode(-1);
        value.phraseSource = &statement;
    }
    // A constructor's value is a pointer to its class, or a reference when the object's type is
    // not a pointer.
    if (callee.IsConstructor() && gSymTypes) {
        vSymType* udt = callee.ClassType();
        vSymType* objectType = statement.object.Type();
        bool pointer = objectType && objectType->IsPointer();
        value.typeRef.type = udt ? gSymTypes->CreatePointer(udt, false, pointer ? 0 : vMsSymType::kReferenceAttribute) : nullptr;
        value.addressing = pointer ? kAddrPointer : kAddrAddress;
    } else {
        value.typeRef.type = callee.ReturnType();
        if (call.ReturnsStruct && value.typeRef.type && gSymTypes) {
            value.typeRef.type = gSymTypes->CreatePointer(value.typeRef.type, false, vMsSymType::kReferenceAttribute);
            value.addressing = kAddrAddress;
        }
        value.typeRef.owner = callee.Signature();
        value.typeRef.index = -1;
    }
    // An x87 result goes onto gFpu and leaves eax as it was.
    if (call.FpuReturn) {
        gFpu.Push(value);
        return;
    }
    gRegisters.SetRegister(kRegEax, value, 0, value.wholeObject);
}

}  // namespace

std::unique_ptr<vCppCall> BuildCallStatement(vFunction& f, vCall& call, PendingStatements* pending) {
    CppName& callee = *call.Callee;
    auto statement = std::make_unique<vCppCall>(0, call.Callee, call.Dispatched);
    RegisterArguments(call);
    ArgumentCursor cursor;

    statement->hasResult = call.ReturnsStruct;
    if (call.ReturnsStruct) {
        // RegArg1 of -2 means the first register value holds the destination; otherwise it is the
        // first stack word when RegArg2 is not -2, or else the second register value.
        if (call.RegArg1 == -2) statement->result = call.RegValue1;
        else if (call.RegArg2 != -2) statement->result = OneStackWord(f, &cursor);
        else statement->result = call.RegValue2;
    }

    int32_t argCount = callee.isVariadic ? call.ObservedWords : callee.ArgumentCount();
    // A callee without a signature (a function held in a register) takes the
    // arguments tracing found.
    if (argCount < 0) argCount = call.NumArg();
    // Such an object is taken from the stack before any argument, as the first word.
    if ((callee.isVariadic && callee.isMember && callee.CallingConvention(true) == kCallCdecl) ||
        call.ThisOnStack)
        call.RegValue1 = OneStackWord(f, &cursor);

    int32_t skip = 0;
    for (int32_t i = 0; i < argCount; ++i) {
        ArgumentTaken taken;
        Var value = TakeCallArgument(f, call, i, &cursor, &taken);
        if (!taken.inRegister) {
            // No push gave the argument: the statement before computed it.
            if (value.state == kVarEmpty && pending) pending->TakeArgumentStatement(callee.ArgumentType(i), &value);
            // An argument wider than 4 bytes of unknown size spans several words: for 8 bytes skip
            // = (8+3)/4 - 1 = 1, so the next taken word is dropped.
            if (skip > 0) {
                // The words of the argument before.
                --skip;
                continue;
            }
            uint32_t typeSize = SizeOf(value.Type());
            if (!taken.sizeKnown && typeSize > 4 && typeSize != kCppNoSize && !value.wholeObject)
                skip = int32_t((typeSize + 3) / 4) - 1;
        }
        statement->arguments.Add(new Var(std::move(value)));
    }
    // After the arguments, the values these registers held no longer hold.
    gRegisters.SetRegisterState(kRegEcx, kVarEmpty);
    gRegisters.SetRegisterState(kRegEdx, kVarEmpty);

    if (call.CalleeOperand) {
        const host::op_t& op = *call.CalleeOperand;
        bool spBased = false;
        Var* slot = IsStackOperand(f, op, &spBased)
                        ? f.stack.ReadSlot(op.type == host::o_displ ? int32_t(op.addr) : 0, spBased)
                        : nullptr;
        if (slot) statement->object = *slot;
        else operands::ResolveOperand(statement->object, op, kAddrPointer, 0);
        statement->noName = 1;
    } else if (call.RegArg1 == -1) {
        statement->object = CalledObject(call);
        Var& object = statement->object;
        // An object that is set but untyped on a member call gets the class type: the class itself
        // for a whole object, otherwise a pointer to it.
        if (object.state >= kVarSet && !object.Type() && callee.isMember && gSymTypes) {
            if (vSymType* udt = callee.ClassType())
                object.typeRef = {object.wholeObject ? udt : gSymTypes->CreatePointer(udt, false), nullptr, 0};
        }
    }

    statement->resultToRegister = call.ResultToRegister;
    // Only a tail call in a function that returns a value is printed as a return.
    statement->returns = call.TailCall && f.prototype && f.prototype->HasReturnValue() == 1;
    if (call.TargetOperand) {
        int32_t number = RegisterNumber(*call.TargetOperand);
        if (Var* reg = gRegisters.Reg(number)) statement->calleeValue = *reg;
        gRegisters.MarkRegisterRead(number, true);
    }

    PlaceResult(f, call, *statement);
    // Pops the words the arguments took, never more than the stack holds.
    if (CalleeDropsArguments(call)) f.stack.PopN(std::min(cursor.stack, f.stack.Depth()));
    return statement;
}
