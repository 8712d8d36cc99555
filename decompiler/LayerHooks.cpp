#include "decompiler/LayerHooks.h"

#include <string>

#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "names/CppName.h"
#include "names/CurrentFunction.h"
#include "operands/OperandHooks.h"
#include "symbols/vSymType.h"
#include "vars/Var.h"

namespace {

std::string CurrentClassName() {
    return gCurrentFunction && gCurrentFunction->prototype ? gCurrentFunction->prototype->className : std::string();
}

void ReportEmptyTypeOfCurrent(const std::string& typeName, bool fail) {
    if (!gCurrentFunction) return;
    gCurrentFunction->AddProblem({kProblemEmptyType, nullptr, typeName, 0});
    if (fail) gCurrentFunction->failed = true;
}

std::string EntityName(const CppName& entity) { return entity.name; }

bool EntityDatum(const CppName& entity, vSymType** type, uint32_t* address) {
    if (entity.kind != 0 || !entity.symbol) return false;
    *type = entity.symbol->GetType();
    *address = entity.address;
    return true;
}

Var* ReadRegister(int32_t number) {
    Var* chain = gRegisters.Reg(number);
    if (chain) gRegisters.MarkRegisterRead(number, true);
    return chain;
}

bool CurrentIsCompiling() { return gCurrentFunction && gCurrentFunction->compiling; }

}  // namespace

void InstallLayerHooks() {
    names::gCurrentFunctionHooks.className = CurrentClassName;
    names::gCurrentFunctionHooks.reportEmptyType = ReportEmptyTypeOfCurrent;
    gVarHooks.entityName = EntityName;
    gVarHooks.entityDatum = EntityDatum;
    operands::gOperandHooks.registerChain = ReadRegister;
    operands::gOperandHooks.compiling = CurrentIsCompiling;
}
