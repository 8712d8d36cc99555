// The whole-program run from its start to the moved driver log, and the
// search for the program's entry function.
#include "plugin/WholeProgram.h"

#include <cctype>

#include "debuginfo/vCVInfo.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/names.h"
#include "host/ui.h"
#include "host/xrefs.h"
#include "messages/zMessage.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/RunProgress.h"
#include "plugin/vBrenvik.h"
#include "program/ModuleEntities.h"
#include "support/FileBase.h"

namespace {

void Error(const char* text) { gMessage.Message(kMsgError, text); }

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// `name` as a whole word of `line`, outside a string literal's opening quote.
bool LineMentions(const std::string& line, const std::string& name) {
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        char before = at > 0 ? line[at - 1] : ' ';
        char after = at + name.size() < line.size() ? line[at + name.size()] : ' ';
        if (!IsIdentifierChar(before) && before != '"' && !IsIdentifierChar(after)) return true;
    }
    return false;
}

// Decompiles a start point of the run: null when it gives no decompiled
// function or the user cancelled.
vFunction* DecompileStartPoint(uint32_t address) {
    int skipped = 0;
    vFunction* function = gDriver->DecompileFunction(address, 1, &skipped);
    if (!function || !function->decompiled || !gWaitBox) return nullptr;
    return function;
}

// The start of the function holding the first reference to `address`.
uint32_t FirstReferenceFrom(uint32_t address) {
    host::xrefblk_t reference;
    if (!reference.first_to(address, host::XREF_ALL)) return host::BADADDR;
    return reference.from;
}

// A framework application: the walk starts at the code that constructs the
// global application object, found through the framework's application
// constructor and the derived class's constructor that calls it.
vFunction* FrameworkStartPoint() {
    uint32_t frameworkConstructor = host::get_name_ea(host::BADADDR, "??0CWinApp@@QAE@PBD@Z");
    if (frameworkConstructor == host::BADADDR) {
        Error("Can't locate CWinApp constructor!");
        return nullptr;
    }
    uint32_t caller = FirstReferenceFrom(frameworkConstructor);
    host::func_t* applicationConstructor = caller == host::BADADDR ? nullptr : host::get_func(caller);
    if (!applicationConstructor) {
        Error("Can't locate xxApp constructor!");
        return nullptr;
    }
    uint32_t construction = FirstReferenceFrom(applicationConstructor->startEA);
    if (construction == host::BADADDR) {
        Error("Can't locate theApp declaration!");
        return nullptr;
    }
    return DecompileStartPoint(construction);
}

}  // namespace

// A function the walk did not reach that fails here is an error function
// too: the statistics and the list of error functions count it, and its log
// is kept.
void DecompileForModule(uint32_t address) {
    int skipped = 0;
    vFunction* function = gDriver->DecompileFunction(address, 0, &skipped);
    if (function && !skipped && !function->decompiled) RecordError(function);
}

std::vector<EntryName> EntryNamesForLinker(int linkerVersion) {
    static const EntryName kDecorated[] = {{"_WinMain@16", 2}, {"_main", 0}, {"_wmain", 1}};
    static const EntryName kPlain[] = {{"WinMain", 2}, {"main", 0}, {"wmain", 1}};
    std::vector<EntryName> names;
    names.reserve(6);
    auto append = [&names](const EntryName(&set)[3]) {
        for (const EntryName& name : set) names.push_back(name);
    };
    if (linkerVersion == 6 || linkerVersion == 7) {
        append(kDecorated);
        append(kPlain);
    } else if (linkerVersion == 8 || linkerVersion == 9) {
        append(kPlain);
        append(kDecorated);
    }
    return names;
}

bool StatementsMention(const vFunction& function, const std::string& name) {
    const auto& lines = function.code.lines;
    for (auto line = lines.begin(); line != lines.end();) {
        auto next = line;
        if (LineMentions(LineText(line, lines.end(), &next), name)) return true;
        line = next != line ? next : std::next(line);
    }
    return false;
}

int FindMainFunction(uint32_t* address) {
    int version = gCVInfo ? gCVInfo->GetLinkerVersion() : -1;
    if (version == -1) return 0;
    if (!gCVInfo->IsExecutableFile()) {
        Error("Is not a executable file!");
        return 0;
    }
    uint32_t entry = host::BADADDR;
    for (const EntryName& candidate : EntryNamesForLinker(version)) {
        entry = host::get_name_ea(host::BADADDR, candidate.name);
        if (entry != host::BADADDR) {
            gDriver->mainKind = candidate.kind;
            break;
        }
    }
    if (entry == host::BADADDR) {
        Error("Can't locate main function!");
        return 0;
    }
    static const char* const kPlainNames[] = {"main", "wmain", "WinMain"};
    // Debug information without the entry function's symbol gives no address
    // to check: it does not correspond to the program either.
    vSymTypeHashTable* symbol = gCVInfo->FindSymbol(kPlainNames[gDriver->mainKind]);
    uint32_t symbolAddress = symbol ? symbol->GetAddress() : host::BADADDR;
    if (symbolAddress == 0 || symbolAddress == host::BADADDR) {
        Error("Debug info does not correspond to executed file!");
        return 0;
    }
    uint32_t resolved = ResolveThunk(entry);
    if (symbolAddress != resolved) {
        Error("Debug info does not correspond to executed file!");
        return 0;
    }
    *address = resolved;
    return 1;
}

bool RunWholeProgram() {
    CreateDriver();
    ClearFunctionCache();
    ClearUsedFileBases();
    gRunProgress = RunProgress();
    gDriver->LoadDebugInfo();
    // Modules named by an earlier run of this load keep their file names, so
    // no module named now may take one of them.
    if (gCVInfo) {
        ModuleList& modules = gCVInfo->Modules();
        for (int i = 0; i < modules.Count(); ++i)
            if (!modules.At(i)->shortName.empty()) ReserveFileBase(modules.At(i)->shortName, FileBaseKind::kModule);
    }

    uint32_t entry = host::BADADDR;
    if (!FindMainFunction(&entry)) return false;

    host::ui_show_wait_box("Decompiling...");
    host::ui_busy(3);
    gWaitBox = 1;

    vFunction* start = DecompileStartPoint(entry);
    if (!start) return false;
    if (StatementsMention(*start, "AfxWinMain")) {
        gDriver->mainKind = 3;
        start = FrameworkStartPoint();
        if (!start) return false;
    }
    FollowCallees(start);

    WriteStatistics(0);
    if (!gWaitBox) return false;
    RetryProblemFunctions();
    if (!gWaitBox) return false;
    // The module compile decompiles the functions the walk did not reach.
    gDecompileForModule = DecompileForModule;
    InfoToDriverLog("Create source files...");
    CreateSourceFiles();
    WriteStatistics(2);
    if (!gWaitBox) return false;

    ListErrorFunctions();
    InfoToDriverLog("\t++ DONE ++");
    MoveDriverLog();
    return true;
}
