#include "decompiler/LayerHooks.h"

#include <string>

#include "cpp/StatementContext.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "names/CppName.h"
#include "names/CurrentFunction.h"
#include "operands/Members.h"
#include "operands/OperandHooks.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/Var.h"

namespace {

std::string CurrentClassName() {
    return gCurrentFunction && gCurrentFunction->prototype ? gCurrentFunction->prototype->className : std::string();
}

void ReportEmptyTypeOfCurrent(const std::string& typeName, bool fail) {
    if (!gCurrentFunction) return;
    // The problem carries no node and no number, only the type's name.
    gCurrentFunction->AddProblem({kProblemEmptyType, nullptr, typeName, 0});
    if (fail) gCurrentFunction->failed = true;
}

std::string EntityName(const CppName& entity) { return entity.name; }

bool EntityDatum(const CppName& entity, vSymType** type, uint32_t* address) {
    // Only an entity of kind 0 that has a symbol is a datum; otherwise the outputs are left
    // untouched.
    if (entity.kind != 0 || !entity.symbol) return false;
    *type = entity.symbol->GetType();
    *address = entity.address;
    return true;
}

Var* ReadRegister(int32_t number) {
    Var* chain = gRegisters.Reg(number);
    // Only a register that has a chain is marked as read.
    if (chain) gRegisters.MarkRegisterRead(number, true);
    return chain;
}

bool CurrentIsCompiling() { return gCurrentFunction && gCurrentFunction->compiling; }

bool CurrentIsQuiet() { return gCurrentFunction && gCurrentFunction->quietResolution; }

vSymTypeFunctionSignature* CurrentSignature() {
    return gCurrentFunction && gCurrentFunction->prototype ? gCurrentFunction->prototype->Signature() : nullptr;
}

vSymType* CurrentThisType() {
    vSymTypeFunctionSignature* signature = CurrentSignature();
    return signature ? signature->thisType : nullptr;
}

// The method's `this` points `thisAdjust` bytes into an object of its class.
int32_t CurrentThisAdjustment(const std::string& structureName) {
    vSymTypeFunctionSignature* signature = CurrentSignature();
    // A zero adjustment skips the class lookup. With thisAdjust 8 on a method whose `this` points
    // to class B, the answer is 8 for "B" and 0 for any other structure name.
    if (!signature || signature->thisAdjust == 0) return 0;
    vSymTypeUDT* thisClass = operands::PointedStructure(signature->thisType);
    return thisClass && thisClass->name == structureName ? signature->thisAdjust : 0;
}

void RecordCurrentReference(uint32_t address) {
    // Each address is recorded once, so callees holds no duplicates.
    if (gCurrentFunction && !gCurrentFunction->callees.Contains(address)) gCurrentFunction->callees.Add(address);
}

void ReportReplacedSymbol(const std::string& name) {
    if (!gCurrentFunction) return;
    gCurrentFunction->AddProblem({kProblemReplacedSymbol, nullptr, name, 0});
    // The changed bounds are what FunctionMarkedFresh later reports to the statement layer.
    gCurrentFunction->boundsChanged = true;
}

bool RetypeCurrentStackSlot(int32_t stackOffset, vSymType* type) {
    Var* entry = gCurrentFunction ? gCurrentFunction->stack.SlotVar(stackOffset) : nullptr;
    if (!entry) return false;
    // Only the slot's type reference changes. The answer is false when no function is current or
    // no variable sits at that stack offset.
    entry->typeRef.type = type;
    return true;
}

void FirstMemberOf(Var& chain) { operands::FirstMember(chain); }

CppName* FunctionPrototype() { return gCurrentFunction ? gCurrentFunction->prototype : nullptr; }

bool FunctionMarkedFresh() { return gCurrentFunction && gCurrentFunction->boundsChanged; }

}  // namespace

void InstallLayerHooks() {
    names::gCurrentFunctionHooks.className = CurrentClassName;
    names::gCurrentFunctionHooks.reportEmptyType = ReportEmptyTypeOfCurrent;
    gVarHooks.entityName = EntityName;
    gVarHooks.entityDatum = EntityDatum;
    gVarHooks.firstMember = FirstMemberOf;
    gVarHooks.elementZero = operands::ElementZero;
    gVarHooks.isThis = operands::IsThis;
    operands::gOperandHooks.registerChain = ReadRegister;
    operands::gOperandHooks.thisAdjustment = CurrentThisAdjustment;
    operands::gOperandHooks.thisType = CurrentThisType;
    operands::gOperandHooks.compiling = CurrentIsCompiling;
    operands::gOperandHooks.quiet = CurrentIsQuiet;
    operands::gOperandHooks.recordReference = RecordCurrentReference;
    operands::gOperandHooks.replacedSymbol = ReportReplacedSymbol;
    operands::gOperandHooks.retypeStackSlot = RetypeCurrentStackSlot;
    gStatementHooks.currentPrototype = FunctionPrototype;
    gStatementHooks.freshStart = FunctionMarkedFresh;
    // The statement compiler is a single static object, so repeated installs set the same
    // compiler.
    InstallNodeCompiler();
}
