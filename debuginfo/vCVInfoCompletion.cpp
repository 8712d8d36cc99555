// The steps that complete every load of debug information: symbols still
// without a compiland go to the modules whose code or data holds them.
#include <unordered_set>
#include <vector>

#include "debuginfo/vCVInfo.h"

namespace {

bool IsAtAddress(const vSymType* symbol, uint32_t address) { return symbol && symbol->GetAddress() == address; }

}  // namespace

void vCVInfo::CompleteLoad() {
    MoveGlobalsToModules();
    PlacePublics();
    for (int i = 0; i < modules_.Count(); ++i)
        if (vSymTypeCompiland* compiland = modules_.At(i)->GetCompiland(false)) SortChildren(compiland);
    RepairCollectedUnions();
    ResolvePendingArrays();
}

// A global at address 0, or at the address of a symbol already known, is
// dropped; every other one joins the compiland of the module for its address.
void vCVInfo::MoveGlobalsToModules() {
    Array<vSymTypeData*> globals = TakeGlobals();
    std::vector<bool> keep(static_cast<size_t>(globals.Count()));
    // Decide first and move afterwards: the address index is rebuilt only once.
    std::unordered_set<uint32_t> kept;
    for (int i = 0; i < globals.Count(); ++i) {
        uint32_t address = globals[i]->GetAddress();
        keep[i] = address != 0 && !IsAtAddress(FindSymbolByAddress(address), address) && kept.insert(address).second;
    }
    for (int i = 0; i < globals.Count(); ++i) {
        vSymTypeData* global = globals[i];
        if (!keep[i]) {
            DeleteObject(global);
            continue;
        }
        vModule* module = FindModuleForAddress(global->GetAddress());
        MoveToCompiland(module ? module->GetCompiland(true) : nullptr, global);
    }
}

// A public at the address of a known symbol lends that symbol its decorated
// name when the symbol has no type; the other publics become functions (in
// ".text") or global data of the module for their address.
void vCVInfo::PlacePublics() {
    Array<vSymTypePublic*> publics = TakePublics();
    std::vector<vSymType*> known(static_cast<size_t>(publics.Count()), nullptr);
    for (int i = 0; i < publics.Count(); ++i) {
        uint32_t address = publics[i]->address;
        vSymType* symbol = address ? FindSymbolByAddress(address) : nullptr;
        if (IsAtAddress(symbol, address)) known[i] = symbol;
    }
    int text = GetTextSectionIndex();
    for (int i = 0; i < publics.Count(); ++i) {
        vSymTypePublic* publicSymbol = publics[i];
        uint32_t address = publicSymbol->address;
        if (vSymType* symbol = known[i]) {
            if (!symbol->GetType() && (symbol->tag == kTagFunction || symbol->tag == kTagData))
                symbol->SetName(publicSymbol->name);
        } else if (address != 0) {
            vModule* module = FindModuleForAddress(address);
            vSymTypeCompiland* compiland = module ? module->GetCompiland(true) : nullptr;
            if (text >= 0 && sections_.IndexOf(address) == text)
                CreateFunction(compiland, publicSymbol->name, address, 0xFFFFFFFFu, nullptr, false, false);
            else if (vSymTypeData* data = CreateGlobalData(compiland, publicSymbol->name, 0, address, nullptr, false);
                     data && !compiland)
                MoveToCompiland(nullptr, data);  // findable by name and address even without a module
        }
        delete publicSymbol;
    }
    // Data made without a module waited in the global list; it is placed now.
    TakeGlobals();
}
