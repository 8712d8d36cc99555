/*
 * Compiles one module in fixed passes, writing a snapshot after each under its own name. The
 * passes are: entities made from the compiland (e00), globals folded with their initialisers (e01,
 * only when something was folded), classes settled (e02), and the final cpp output. The current
 * module is set and the module's lists are cleared first, so compiling a module again starts over.
 * A failing pass returns 0 and nothing further is written; any recorded problem stays on the
 * module.
 */
#include "program/ModuleCompiler.h"

#include <algorithm>

#include "crash/TestFault.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "program/GlobalConstruction.h"
#include "program/ModuleClasses.h"
#include "program/ModuleEntities.h"
#include "program/ModuleWriter.h"
#include "support/text.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunction.h"

namespace {

// Pass e00: an entity for every global outside the read-only and import data
// and for every function of the compiland, in compiland order.
void MakeEntities(const ModuleList& modules, vModule& module) {
    vSymTypeCompiland* compiland = module.GetCompiland(false);
    if (!compiland) return;
    const SectionTable& sections = modules.Sections();
    // Index loop: decompiling a function on demand may add children.
    for (int i = 0; i < compiland->children.Count(); ++i) {
        vSymType* child = compiland->children[i];
        std::unique_ptr<vEntity> entity;
        if (child && child->tag == kTagData) {
            const SectionRecord* section = sections.At(sections.IndexOf(child->GetAddress()));
            if (section && (section->name == ".rdata" || section->name == ".idata")) continue;
            entity = MakeDataEntity(modules, static_cast<vSymTypeData*>(child));
        } else if (child && child->tag == kTagFunction) {
            entity = MakeFunctionEntity(modules, module, static_cast<vSymTypeFunction*>(child));
        }
        // Children of other kinds, and those for which no entity is made, add nothing.
        if (entity) module.entities.push_back(std::move(entity));
    }
}

// ".data" first, then by section, then by address.
void SortEntities(const SectionTable& sections, vModule& module) {
    auto key = [&](const vEntity& e) {
        int index = sections.IndexOf(e.GetAddress());
        // Every data section shares key -1, so all data sorts first by address. The stable sort
        // keeps compiland order for entities at equal addresses.
        return sections.IsData(index) ? -1 : index;
    };
    std::stable_sort(module.entities.begin(), module.entities.end(), [&](const auto& a, const auto& b) {
        int ka = key(*a), kb = key(*b);
        return ka != kb ? ka < kb : a->GetAddress() < b->GetAddress();
    });
}

void ClearCompileLists(vModule& module) {
    module.entities.clear();
    module.headerTypes.clear();
    module.memberGroups.clear();
    module.inlineGroups.clear();
    module.pairs.clear();
    module.hasProblem = false;
    module.problem = {};
}

}  // namespace

int CompileModule(ModuleList& modules, int index) {
    vModule* module = modules.At(index);
    if (!module) return 0;
    gCurrentModule = module;
    // A test fault is injected only when one is armed for the module place.
    if (TestFaultArmed(FaultPlace::kModule)) InjectTestFault(FaultPlace::kModule, module->name);
    gMessage.Message(kMsgInfo, text::Format("Module: Compile %s (%d)...", module->shortName.c_str(), index));
    ClearCompileLists(*module);
    gCurrentFunction = nullptr;

    MakeEntities(modules, *module);
    module->DumpSegmentsAndCompilands();
    SortEntities(modules.Sections(), *module);
    // Every entity is compiled before the later passes, which read the compiled functions' code.
    for (const auto& entity : module->entities) entity->Compile();
    WriteModule(*module, "e00");

    int construction = RecogniseGlobalConstruction(*module);
    // A negative result stops the module with 0; e01 is written only when something was folded.
    if (construction < 0) return 0;
    if (construction > 0) WriteModule(*module, "e01");

    if (!SettleModuleClasses(modules, index)) return 0;

    WriteModule(*module, "e02");
    for (const auto& entity : module->entities)
        if (entity->kind == vEntity::kFunction) static_cast<vCppFunction&>(*entity).printFlag = 0;
    WriteModule(*module, "cpp");
    return 1;
}
