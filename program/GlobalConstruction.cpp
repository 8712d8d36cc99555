#include "program/GlobalConstruction.h"

#include <algorithm>

#include "cpp/vPhrase.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "program/InitialiserQueries.h"
#include "program/ModuleEntities.h"
#include "support/text.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"

namespace {

// Only the name is tested, so any entity, data or function, starting with "$S" counts.
bool IsInitialiserTable(const vEntity& entity) { return text::StartsWith(entity.Name(), "$S"); }

// A linear search that returns the first entity matching both kind and exact name, or null; the
// module keeps owning the entity.
vEntity* FindEntity(vModule& module, vEntity::Kind kind, const std::string& name) {
    for (const auto& entity : module.entities)
        if (entity->kind == kind && entity->Name() == name) return entity.get();
    return nullptr;
}

// The global's entity; made from the module's own data symbol when the
// entity rules left it out. Null when the module does not define it.
vCppData* DataEntityFor(vModule& module, const std::string& name) {
    if (auto* found = FindEntity(module, vEntity::kData, name)) return static_cast<vCppData*>(found);
    vSymTypeCompiland* compiland = module.GetCompiland(false);
    if (!compiland) return nullptr;
    for (vSymType* child : compiland->children) {
        if (!child || child->tag != kTagData) continue;
        auto* data = static_cast<vSymTypeData*>(child);
        // The name object's name is compared when it is present and non-empty; otherwise the
        // symbol's raw name is used.
        CppName* nameObject = GetCppName(data->GetAddress(), 0, 0);
        std::string childName = nameObject && !nameObject->name.empty() ? nameObject->name : data->name;
        if (childName != name) continue;
        auto entity = std::make_unique<vCppData>(nameObject, data->type, data);
        // The new entity is compiled here because CompileModule compiles every entity before this
        // pass runs.
        entity->Compile();
        vCppData* made = entity.get();
        // Keep the order: ".data" first, then by address.
        auto at = std::find_if(module.entities.begin(), module.entities.end(),
                               [&](const auto& e) { return e->kind != vEntity::kData || e->GetAddress() > made->GetAddress(); });
        module.entities.insert(at, std::move(entity));
        return made;
    }
    return nullptr;
}

std::string FunctionText(const vFunction& function) {
    std::string text = function.DeclarationText();
    // LineText may consume several lines and reports where to resume through `next`. When it
    // leaves `next` unchanged, the loop steps one line, so the walk always advances.
    for (auto line = function.code.lines.begin(); line != function.code.lines.end();) {
        auto next = line;
        text += "\n\t\t" + LineText(line, function.code.lines.end(), &next);
        line = next == line ? std::next(line) : next;
    }
    return text;
}

void RemoveEntity(vModule& module, const vEntity* entity) {
    auto& list = module.entities;
    // Removal is by identity; erasing the owning element destroys the entity.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == entity; }), list.end());
}

}  // namespace

int RecogniseGlobalConstruction(vModule& module) {
    // The names are gathered first because the loop below erases entities from the same list it
    // would otherwise be iterating.
    std::vector<std::string> tables;
    for (const auto& entity : module.entities)
        if (entity->kind == vEntity::kData && IsInitialiserTable(*entity)) tables.push_back(entity->Name());

    bool changed = false;
    for (const std::string& table : tables) {
        auto* initialiser = static_cast<vCppFunction*>(FindEntity(module, vEntity::kFunction, table));
        // A table without a function of the same name is skipped.
        if (!initialiser) continue;
        const Lines& lines = initialiser->function->code.lines;
        InitialisedObjectAnswer object = InitialisedObject(lines);
        // A failure on any table ends the whole pass with -1. Tables folded before it stay folded,
        // and no "$S" entity is removed.
        if (object.result != 1 || !initialiser->function->decompiled) {
            gMessage.Message(kMsgWarn, "Module: Can't recognition design of global variable\n\t\t" +
                                           FunctionText(*initialiser->function));
            return -1;
        }
        vCppData* global = DataEntityFor(module, object.name);
        if (!global) {
            module.hasProblem = true;
            module.problem = {5, object.name, 0};
            return -1;
        }
        for (vPhrase* value : InitialValues(lines)) {
            // Each value gets its own reference held by the global, taken before the initialiser's
            // entity is removed below.
            value->AddRef();
            global->initialValues.push_back(value);
        }
        global->constructed = true;
        RemoveEntity(module, initialiser);
        changed = true;
    }
    // With no fold, the tables stay in place and 0 is returned.
    if (!changed) return 0;
    auto& list = module.entities;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return IsInitialiserTable(*e); }),
               list.end());
    return 1;
}
