// What a call instruction calls: a direct address (through jump thunks), an
// import slot, a function held in a register, a function pointer in memory,
// or a slot of a virtual-function table. The CALL node made here is placed
// over its arguments by call placement.
#include <memory>
#include <string>

#include "decompiler/CallPlacement.h"
#include "decompiler/CallTracing.h"
#include "decompiler/JumpThunks.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "ir/InstructionText.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "operands/ResolveOperand.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypePointer.h"
#include "support/text.h"

namespace {

bool IsStructure(const vSymType* type) { return type && type->tag == kTagUDT; }

// A pointer to a structure named like the owner's class plus "Vtbl": the
// method table of an interface.
bool IsInterfaceTable(const Var& base) {
    vSymType* type = base.Type();
    if (!type || !type->IsPointer() || !base.typeRef.owner) return false;
    vSymType* pointee = type->GetType();
    return pointee && pointee->GetShortName() == base.typeRef.owner->GetShortName() + "Vtbl";
}

// The pointee function type of a function pointer, or null.
vSymType* PointedFunctionType(const Var& value) {
    vSymType* type = value.Type();
    if (!type || type->tag != kTagPointerType) return nullptr;
    vSymType* pointee = type->GetType();
    return pointee && pointee->tag == kTagFunctionType ? pointee : nullptr;
}

// Step 3 of tracing a call instruction: the callee of a call through a
// function pointer V. 0 with the callee set, -1 after reporting.
int CallThroughPointer(vFunction& f, vCall& call, const Instruction& in, const Var& value) {
    const host::op_t& op = in.ops[0];
    vSymType* functionType = PointedFunctionType(value);
    vSymType* owner = value.typeRef.owner;
    if (!functionType) {
        if (op.type == host::o_mem) {
            gMessage.Message(kMsgError, "Call: complex mem not found!");
        } else if (IsStructure(owner) && !owner->HasFlag(kSymSizeKnown)) {
            f.AddProblem({kProblemEmptyType, nullptr, owner->GetShortName(), 0});
        } else {
            f.AddProblem({kProblemUnknownCaller, nullptr, std::string(), in.ea()});
        }
        return -1;
    }
    std::string name = value.Last()->LeafText(kOpNone);
    if (IsStructure(owner)) name = owner->GetShortName() + "::" + name;
    call.CalleeOperand = &op;
    call.Callee = GetCppNameByName(name, 1, functionType);
    // A pointer of another function's frame with the same name (each
    // `function` parameter) left a record of its own type: this call's type
    // decides its arguments, so the record is made anew.
    if (call.Callee && call.Callee->address == 0xFFFFFFFFu && call.Callee->symbol &&
        call.Callee->symbol->GetType() != functionType) {
        RemoveCppName(call.Callee);
        call.Callee = GetCppNameByName(name, 1, functionType);
    }
    return call.Callee ? 0 : -1;
}

// The value of a register operand's call: a function the register holds, a
// virtual slot, or the register's computed value. `*virtualSlot` tells that
// the call went to the virtual-call path (whose result is answered).
int CallThroughRegister(vFunction& f, std::unique_ptr<vCall>& call, const Instruction& in, bool* virtualSlot) {
    const host::op_t& op = in.ops[0];
    int32_t number = RegisterNumber(op);
    Var* held = gRegisters.Reg(number);
    if (held) gRegisters.MarkRegisterRead(number, true);
    if (held && held->entity) {
        CppName* entity = held->entity;
        if (entity->kind != 1) {
            // A datum that is called is a function: its record is made anew.
            uint32_t address = entity->address;
            RemoveCppName(entity);
            entity = GetCppName(address, 1, 0);
            held->entity = entity;
        }
        call->Callee = entity;
        return entity ? 0 : -1;
    }
    if (held && IsVftableType(held->Type()) && held->kind == kVarOffset) {
        *virtualSlot = true;
        return VirtualCall(f, call.release(), held->value, held->typeRef);
    }
    // A function pointer (an argument or a variable) is called by its name
    // with its function type: the type tells the arguments and who removes them.
    if (held && held->state != kVarEmpty && PointedFunctionType(*held)) return CallThroughPointer(f, *call, in, *held);
    call->Callee = GetCppNameByName(RegisterName(number), 1, nullptr);
    call->TargetOperand = &op;
    return call->Callee ? 0 : -1;
}

}  // namespace

bool IsIgnoredCallee(const std::string& name) {
    return name == "__chkesp" || name == "__chkstk" || name == "_RTC_CheckEsp" || name == "_RTC_CheckStackVars" ||
           name == "__security_check_cookie";
}

namespace {

// A call whose callee could not be named fails the function; the failure
// says so.
int CalleeNotFound(const Instruction& in) {
    gMessage.Message(kMsgError, text::Format("Call: Callee of the call at 0x%08X not found!", in.ea()));
    return -1;
}

}  // namespace

int TraceCallInstruction(vFunction& f, const Instruction& in, bool tail) {
    if (f.compiling) return 0;
    const int32_t at = gCurrentInstruction;
    const int32_t blockStart = f.blockStart;
    auto call = std::make_unique<vCall>(kNodeCall, f.blockStart, at, kAdjustNotAll, kInlineNone);
    f.blockStart = at + 1;
    const host::op_t& op = in.ops[0];
    const uint8_t type = in.opCount > 0 ? op.type : uint8_t(host::o_void);

    bool placeAsTail = tail;
    bool direct = false;
    uint32_t address = 0;
    int32_t isCode = 0;
    switch (type) {
        case host::o_reg: {
            bool virtualSlot = false;
            int status = CallThroughRegister(f, call, in, &virtualSlot);
            if (virtualSlot) return status;
            if (status < 0) return CalleeNotFound(in);
            break;
        }
        case host::o_imm:
            gMessage.Message(kMsgError, "Call: imm not found!");
            return -1;
        case host::o_mem:
            if (!op.specflag1) {
                call->Callee = GetCppName(op.addr, 1, 0);
                if (!call->Callee) return CalleeNotFound(in);
            } else {
                Var value;
                operands::ResolveOperand(value, op, kAddrPointer, 0);
                if (CallThroughPointer(f, *call, in, value) < 0) return CalleeNotFound(in);
                placeAsTail = false;
            }
            break;
        case host::o_phrase:
        case host::o_displ: {
            Var base;
            if (Var* reg = gRegisters.Reg(BaseRegister(op))) base = *reg;
            if (IsStructure(base.Type()) && base.typeRef.owner && base.typeRef.owner->IsReferenceTo(kTagUDT) &&
                gVarHooks.firstMember)
                gVarHooks.firstMember(base);
            if ((IsVftableType(base.Type()) && IndexRegister(op) < 0) || IsInterfaceTable(base)) {
                int32_t slot = op.type == host::o_displ ? int32_t(op.addr) : 0;
                return VirtualCall(f, call.release(), slot, base.typeRef);
            }
            Var value;
            bool spBased = false;
            Var* slot = IsStackOperand(f, op, &spBased)
                            ? f.stack.ReadSlot(op.type == host::o_displ ? int32_t(op.addr) : 0, spBased)
                            : nullptr;
            if (slot) value = *slot;
            else operands::ResolveOperand(value, op, kAddrPointer, 0);
            if (CallThroughPointer(f, *call, in, value) < 0) return CalleeNotFound(in);
            placeAsTail = false;
            break;
        }
        case host::o_near:
        case host::o_far:
            address = op.addr;
            FollowJumpThunks(&address, &isCode);
            call->Callee = GetCppName(address, 1, isCode);
            if (!call->Callee) return CalleeNotFound(in);
            if (IsIgnoredCallee(call->Callee->name)) {
                // The check leaves no node: its instruction goes to the next one.
                f.blockStart = blockStart;
                return 0;
            }
            direct = true;
            break;
        default:
            gMessage.Message(kMsgError, std::string("Call: ") + OperandTypeName(type) + " not found!");
            return -1;
    }

    CppName* callee = call->Callee;
    // A member function called as __stdcall takes its object as the first
    // stack argument and removes it with the others.
    if (direct && callee->isMember && !callee->IsStatic() && !callee->isVariadic &&
        callee->CallingConvention(true) == kCallStdcall) {
        call->ThisOnStack = 1;
    }
    NodeLink* link = Append(&f.nodes, call.release());
    // A call whose argument pushes cannot be gathered ends the trace.
    if (PlaceCall(f, link, false, placeAsTail) == 0 && f.failed)
        gMessage.Message(kMsgError, text::Format("Call: Arguments of the call at 0x%08X not found!", in.ea()));
    if (direct && isCode && !callee->IsInStandardLibrary()) f.callees.AddUnique(address);
    return 0;
}
