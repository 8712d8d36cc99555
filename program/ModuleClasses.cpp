/*
 * Decides where the classes touched by a module are declared. It first collects the classes whose
 * static data members this module defines. It then groups the module's member functions by the
 * class part of their names and, for each class, records a (class, count) pair and puts the class
 * in the header, keeps the group as a member group, or leaves it. Classes with static data here
 * but no member functions here go to the header, unless their data entity is not constructed,
 * which records problem 6 and stops. The header types of modules at smaller indices keep a class
 * from being declared twice, so results depend on those modules having been settled first.
 */
#include "program/ModuleClasses.h"

#include <algorithm>

#include "names/CppName.h"
#include "program/ModuleEntities.h"
#include "program/SimilarNames.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeUDT.h"

namespace {

vSymTypeUDT* FindClass(const std::string& name) {
    // Without a loaded type table, or with an empty name, there is no class.
    if (!gSymTypes || name.empty()) return nullptr;
    return static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, name));
}

bool Holds(const std::vector<vSymType*>& list, const vSymType* type) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Whether a module before `index` declares `type` in its header.
bool EarlierModuleDeclares(const ModuleList& modules, int index, const vSymType* type) {
    for (int i = 0; i < index; ++i)
        if (Holds(modules.At(i)->headerTypes, type)) return true;
    return false;
}

std::string DataClassName(const vEntity& entity) {
    const auto& data = static_cast<const vCppData&>(entity);
    // The class name comes from the name object; data without one has no class name and matches no
    // class.
    return data.nameObject ? data.nameObject->className : std::string();
}

// The class part of a member function's name: its class up to the first "::".
std::string ClassPart(const vCppFunction& function) {
    std::string name = function.ClassName();
    size_t scope = name.find("::");
    // For example, "A::B" gives "A", and a name without "::" is returned whole.
    return scope == std::string::npos ? name : name.substr(0, scope);
}

}  // namespace

bool SettleModuleClasses(ModuleList& modules, int index) {
    vModule& module = *modules.At(index);
    auto& entities = module.entities;

    // Classes whose static data members this module defines.
    std::vector<vSymType*> staticDataClasses;
    for (const auto& entity : entities) {
        if (entity->kind != vEntity::kData) continue;
        vSymTypeUDT* udt = FindClass(DataClassName(*entity));
        // Each class is listed once, and only when no earlier module already declares it in its
        // header.
        if (udt && udt->name != "std" && !Holds(staticDataClasses, udt) && !EarlierModuleDeclares(modules, index, udt))
            staticDataClasses.push_back(udt);
    }

    // Member functions grouped by class.
    std::vector<bool> taken(entities.size(), false);
    for (size_t i = 0; i < entities.size(); ++i) {
        if (taken[i] || entities[i]->kind != vEntity::kFunction) continue;
        auto& first = static_cast<vCppFunction&>(*entities[i]);
        std::string part = ClassPart(first);
        // Functions without a class part, or whose class part has template brackets, are left
        // ungrouped.
        if (part.empty() || part.find('<') != std::string::npos) continue;
        EntityGroup group;
        int statements = 0;
        // Scanning from i marks every later function of the same class as taken, so each class is
        // grouped once, from its first function; statements keeps the largest statement count in
        // the group.
        for (size_t j = i; j < entities.size(); ++j) {
            if (taken[j] || entities[j]->kind != vEntity::kFunction) continue;
            auto& member = static_cast<vCppFunction&>(*entities[j]);
            if (ClassPart(member) != part) continue;
            taken[j] = true;
            group.entities.push_back(&member);
            statements = std::max(statements, member.StatementCount());
        }
        // A class part that names no class (a namespace) has no methods to count.
        vSymTypeUDT* udt = FindClass(part);
        if (!udt) continue;
        int count = static_cast<int>(group.entities.size());
        module.pairs.emplace_back(udt, count);
        auto listed = std::find(staticDataClasses.begin(), staticDataClasses.end(), udt);
        // With static data here, the class goes to the header. Otherwise the group is kept when
        // fewer than all ordinary methods are here, all are under 5 statements and the class name
        // is not similar to the module's. Failing that, the header gets the class when over half
        // its methods are here. Example: 3 of 4 methods, longest 12 statements, gives 0.75 > 0.5,
        // so header.
        int methods = udt->CountOrdinaryMethods();
        if (listed != staticDataClasses.end()) {
            module.headerTypes.push_back(udt);
            // Erasing the class removes it from the list handled by the final loop.
            staticDataClasses.erase(listed);
        } else if (count < methods && statements < 5 && !SimilarNames(part, module.shortName)) {
            group.udt = udt;
            module.memberGroups.push_back(std::move(group));
        } else if (!EarlierModuleDeclares(modules, index, udt) &&
                   static_cast<double>(count) / static_cast<double>(methods) > 0.5) {
            if (!Holds(module.headerTypes, udt)) module.headerTypes.push_back(udt);
        }
    }

    // Classes with static data here and no member functions here.
    for (vSymType* udt : staticDataClasses) {
        std::string name = udt->GetName();
        if (text::StartsWith(name, "std::")) continue;
        auto data = std::find_if(entities.begin(), entities.end(), [&](const auto& e) {
            return e->kind == vEntity::kData && DataClassName(*e) == name;
        });
        // Only the first data entity of the class is checked; its constructed flag is set by
        // RecogniseGlobalConstruction, which runs before this.
        if (data != entities.end() && !static_cast<vCppData&>(**data).constructed) {
            module.hasProblem = true;
            module.problem = {6, "", (*data)->GetAddress()};
            // Returning false leaves the lists partly filled; CompileModule then stops the module
            // with 0.
            return false;
        }
        module.headerTypes.push_back(udt);
    }
    return true;
}
