// The whole-program run: from the program's entry function (or the code that
// constructs a framework application object) along the call graph depth
// first, then the retry of functions with problems, the module files, the
// headers, the statistics and the driver log moved into ErrorLogs. Every step
// works on the driver `gDriver` and stops at the next test of `gWaitBox`
// once the user cancels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class vFunction;
class vModule;

// The body of the whole-program command; true when the run completed.
bool RunWholeProgram();

// The entry function's address (thunks resolved) checked against the debug
// information; sets the driver's `mainKind`. 1, or 0 after the error.
int FindMainFunction(uint32_t* address);

// The names tried for the entry function with the given major linker
// version, in order; each comes with the `mainKind` it gives (2 WinMain,
// 0 main, 1 wmain). Empty for a version without name sets.
struct EntryName {
    const char* name;
    int32_t kind;
};
std::vector<EntryName> EntryNamesForLinker(int linkerVersion);

// Whether a name appears in the function's statements.
bool StatementsMention(const vFunction& function, const std::string& name);

// Decompiles a function a module compile needs that the walk did not reach.
void DecompileForModule(uint32_t address);

// The call-graph walk. Both keep the depth-first order of a recursive walk
// on an explicit work stack, so a long call chain cannot exhaust the native
// stack.
int DecompileAndFollow(uint32_t address);
int FollowCallees(vFunction* function);

// Outside the user code, or in the problem or error list already.
bool IsHandled(uint32_t address);
// Adds the function to the error list and keeps its log in ErrorLogs.
void RecordError(vFunction* function);
// Decompiles the functions of the problem list once more.
void RetryProblemFunctions();

// The module loop: one .cpp per user-code module, then the headers.
void CreateSourceFiles();
// Moves data between modules as the module's problem record asks; true (and
// `index` set to the module before the one to compile next) when it did.
bool ResolveModuleProblem(int* index);
void DistributeHeaderTypes();
void CreateHeader(vModule* module);
void CopyModuleLog(vModule* module);

// The statistics block (stage 0 after the walk, 1 after the retry, 2 after
// the source files), the list of error functions, and the move of the
// driver log into ErrorLogs.
void WriteStatistics(int stage);
void ListErrorFunctions();
void MoveDriverLog();
