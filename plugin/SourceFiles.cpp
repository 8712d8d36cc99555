// The module loop of the whole-program run: every module whose code lies in
// the user code is compiled into its .cpp file (moving data between modules
// when a compile asks for it), the others only dump their contents into
// their logs; then the classes are distributed to the modules' headers and
// the .h files written.
#include <exception>
#include <unordered_map>

#include "crash/CrashReport.h"
#include "crash/TestFault.h"
#include "debuginfo/vCVInfo.h"
#include "host/area.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "messages/zMessage.h"
#include "output/vModule.h"
#include "plugin/RunProgress.h"
#include "plugin/WholeProgram.h"
#include "plugin/vBrenvik.h"
#include "program/ModuleCompiler.h"
#include "program/ModuleWriter.h"

namespace {

// How often one module's compile may be repeated after a problem was
// resolved by moving data; two modules could otherwise hand data back and
// forth for ever.
constexpr int kMaxModuleRecompiles = 3;

// A module or header step is one boundary: an internal error (or a fault
// signal) writes the crash report of `mode`, which keeps a copy of the
// module's log; the step ends, `note` goes to the driver log, and the loop
// goes on. False then.
template <typename Body>
bool Guarded(CrashMode mode, vModule* module, const char* note, Body body) {
    CrashBoundary boundary(mode);
    if (module) boundary.SetLog(module->GetLogName(), [module] { module->CloseLog(); });
    try {
        body();
        return true;
    } catch (const FatalError&) {
        throw;  // a fatal message ends the command
    } catch (const std::exception& error) {
        WriteCrashReport(CrashEventOf(error), mode);
        WriteDriverLog(note);
        return false;
    }
}

void ReportModule(int index, int count, const vModule& module) {
    if (!gRunProgressHook) return;
    gRunProgress.modulesDone = index + 1;
    gRunProgress.moduleCount = count;
    gRunProgress.module = module.shortName.empty() ? module.name : module.shortName;
    gRunProgress.function.clear();
    ReportRunProgress();
}

// The first module of `modules` from `from` in steps of `step` one of whose
// ranges holds `address`; -1 when none.
int ModuleHolding(const ModuleList& modules, uint32_t address, int from, int step) {
    for (int k = from; k >= 0 && k < modules.Count(); k += step) {
        if (modules.At(k)->RangesContain(address)) return k;
    }
    return -1;
}

}  // namespace

bool ResolveModuleProblem(int* index) {
    ModuleList& modules = gCVInfo->Modules();
    int i = *index;
    vModule* module = modules.At(i);
    if (!module || !module->hasProblem) return false;
    const ModuleProblem& problem = module->problem;
    if (problem.kind == 5) {
        // A global constructed here whose data another module holds. Without
        // its symbol there is no address to move data at.
        vSymTypeHashTable* symbol = gCVInfo->FindSymbol(problem.name);
        uint32_t address = symbol ? symbol->GetAddress() : host::BADADDR;
        if (address == 0 || address == host::BADADDR) return false;
        if (int k = ModuleHolding(modules, address, i - 1, -1); k >= 0) {
            modules.At(k)->MoveData(address, module, 0);
            *index = k - 1;  // module k is compiled again, then the ones after it
        } else if (int later = ModuleHolding(modules, address, i + 1, 1); later >= 0) {
            modules.At(later)->MoveData(address, module, 1);
            *index = i - 1;
        } else {
            return false;
        }
    } else if (problem.kind == 6) {
        vModule* next = modules.At(i + 1);
        if (!next) return false;
        module->MoveData(problem.value, next, 0);
        *index = i - 1;
    } else {
        return false;
    }
    module->hasProblem = false;
    module->problem = ModuleProblem();
    return true;
}

void CopyModuleLog(vModule* module) {
    CopyFileOver(module->GetLogName(), gOutputFolders.errorLogs + module->shortName + ".log");
    gDriver->moduleSectionOpen = false;
}

void CreateSourceFiles() {
    ModuleList& modules = gCVInfo->Modules();
    modules.AlignDataRanges();
    std::unordered_map<const vModule*, int> recompiles;
    for (int i = 0; i < modules.Count(); ++i) {
        vModule* module = modules.At(i);
        module->OpenLog("wt");
        if (modules.IsInUserCode(module->TextStart())) {
            int compiled = -1;
            Guarded(kCrashModule, module, "Exception in module\n", [&] { compiled = CompileModule(modules, i); });
            if (compiled == 0) {
                int redo = i;
                if (recompiles[module] < kMaxModuleRecompiles && ResolveModuleProblem(&redo)) {
                    ++recompiles[module];
                    // The log is written afresh when the module is compiled again.
                    module->CloseLog();
                    i = redo;
                    continue;
                }
                WriteDriverLog("Can't resolve problem in module\n");
            }
        } else {
            if (gDriver->cppFiles == -1) gDriver->cppFiles = i;
            Guarded(kCrashModule, module, "Exception in module\n", [&] { module->DumpSegmentsAndCompilands(); });
        }
        module->CloseLog();
        if (gDriver->moduleSectionOpen) CopyModuleLog(module);
        if (kDeleteTemporaryFiles) DeleteFileQuietly(module->GetLogName());
        if (module->headerWritten) {
            WriteDriverLog("++\n");
            module->headerWritten = false;
        }
        ReportModule(i, modules.Count(), *module);
        if (!gWaitBox || NoticeCancelRequest()) return;
    }
    gCurrentModule = nullptr;
    gCurrentFunction = nullptr;
    if (gDriver->cppFiles == -1) gDriver->cppFiles = modules.Count();
    Guarded(kCrashCommand, nullptr, "Exception at creation of headers\n", [] { DistributeHeaderTypes(); });
}

void DistributeHeaderTypes() {
    gMessage.Message(kMsgInfo, "Brenvik: Distribution of types on modules...");
    if (TestFaultArmed(FaultPlace::kHeaders)) InjectTestFault(FaultPlace::kHeaders, "");
    ModuleList& modules = gCVInfo->Modules();
    auto declares = [](const vModule* module, const vSymType* type) {
        for (const vSymType* declared : module->headerTypes)
            if (declared == type) return true;
        return false;
    };
    auto functionCount = [](const vModule* module, const vSymType* type) {
        for (const auto& [key, count] : module->pairs)
            if (key == type) return count;
        return -1;
    };
    for (int m = 0; m < modules.Count(); ++m) {
        vModule* module = modules.At(m);
        for (const EntityGroup& group : module->memberGroups) {
            vModule* home = nullptr;
            for (int k = 0; k < modules.Count() && !home; ++k)
                if (declares(modules.At(k), group.udt)) home = modules.At(k);
            if (!home) {
                // The module that defines most of the class's functions.
                int most = -1;
                for (int k = 0; k < modules.Count(); ++k) {
                    int count = functionCount(modules.At(k), group.udt);
                    if (count > most) {
                        most = count;
                        home = modules.At(k);
                    }
                }
                if (most < 0) home = module;
                home->headerTypes.push_back(group.udt);
            }
            home->inlineGroups.push_back(group);
        }
    }
    for (int m = 0; m < modules.Count(); ++m) {
        vModule* module = modules.At(m);
        if (module->headerTypes.empty()) continue;
        gMessage.Message(kMsgInfo, "Brenvik: Create " + module->shortName + ".h file...");
        CreateHeader(module);
        NoticeCancelRequest();  // the remaining headers are still written
    }
}

void CreateHeader(vModule* module) {
    gCurrentModule = module;
    if (Guarded(kCrashModule, module, "Exception at creation of headers\n", [module] {
            PrepareHeaderTypes(gCVInfo->Modules(), *module);
            WriteHeader(*module);
        })) {
        ++gDriver->headerFiles;
    }
}
