// The decompiler's record of one function of the analysed program and the
// owner of everything computed for it: its decoded instructions, jump map,
// problems and log. `Decompile` runs the fixed pipeline over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decompiler/CatchInfo.h"
#include "decompiler/EmulatedStack.h"
#include "cpp/StatementList.h"
#include "decompiler/JumpMap.h"
#include "host/files.h"
#include "ir/Instruction.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "support/Array.h"

struct CppName;
struct RewriteFunction;
class vSymTypeFunction;

// Something the pipeline met that a later step (or the whole-program run)
// has to take care of.
enum ProblemKind : int32_t {
    kProblemCallRework = 0,    // a call whose callee needs rework after tracing
    kProblemEmptyType = 1,     // a type that had to be created empty
    kProblemNoDerivedClass = 2,
    kProblemUnknownCaller = 3, // value: the caller's address
    kProblemReplacedSymbol = 4,
};

struct LoopRecord {
    int32_t start = 0;
    int32_t end = 0;
    int32_t inner = 0;
    bool operator==(const LoopRecord&) const = default;
};

struct Problem {
    int32_t kind = 0;
    void* object = nullptr;
    std::string name;
    uint32_t value = 0;
    bool operator==(const Problem&) const = default;
};

class vFunction {
public:
    vFunction(uint32_t start, uint32_t end);
    vFunction(const vFunction&) = delete;
    vFunction& operator=(const vFunction&) = delete;
    ~vFunction();

    // Runs the pipeline: 1 on success (also after a bound correction), 0 on failure.
    int Decompile();

    // The function log in the Temp folder, made the message log's function log.
    void OpenLog();
    void CloseLog();
    // Path of the function's log file (empty before the base name is chosen).
    std::string LogPath() const;
    std::string CppPath() const;

    // "name (area: 0x00401000-0x00401020)".
    std::string Label() const;
    // The declaration text that heads the function.
    std::string DeclarationText() const;

    // Writes a dump section of the node tree to the log; answers the node count.
    int Dump(const char* label);
    // Writes the statements: for "cpp" as the function's .cpp file (echoed to
    // the output window), otherwise as a dump section of the log.
    void WriteCpp(const char* label);
    // Writes the function into a module file.
    void WriteText(host::qfile* file, bool declarationOnly, bool isInline);

    // Adds a problem unless an equal one is recorded.
    void AddProblem(const Problem& problem);
    void ReportProblems();

    // Registers and the emulated stack as a trace of this function starts
    // them; false after InitStack reported an error.
    bool PrepareTrace();
    // Node creation over the instructions and jump map already read: the
    // prolog, every instruction traced, the dump "000"; 0 on failure.
    int CreateNodes();
    // The compile pass's frame after the prolog: the frame node creation
    // found, the local records made afresh, the debug information's
    // variables declared again, and the snapshot taken.
    void ResetFrame();
    // The compile step over the node tree built: the statements of every
    // node in `code`, their lines emitted, the dump "c00".
    void Compile();
    // Whether instruction n lies after the try point and just before the
    // first catch block (the stack restore there keeps the try body's state
    // for the continuation).
    bool IsFirstCatchEntry(int32_t n) const {
        return catchInfo && !catchInfo->catches.empty() && n > catchInfo->tryPoint &&
               n == catchInfo->catches.front().first - 1;
    }
    // Whether instruction n is a catch block's return.
    bool IsCatchReturn(int32_t n) const {
        if (!catchInfo) return false;
        for (const auto& entry : catchInfo->catches) {
            if (entry.second == n) return true;
        }
        return false;
    }
    // The ASSIGN node an assignment-point pass placed at an instruction, or null.
    vAssign* AssignAt(int32_t instruction) const {
        return instruction >= 0 && size_t(instruction) < assignAt.size() ? assignAt[size_t(instruction)] : nullptr;
    }
    int CatchBlockCount() const { return catchInfo ? int(catchInfo->catches.size()) : 0; }

    // --- data -------------------------------------------------------------
    uint32_t start;
    uint32_t end;
    vSymTypeFunction* debugSymbol = nullptr;
    CppName* prototype = nullptr;
    int32_t blockStart = 0;
    std::vector<Instruction> instructions;
    std::vector<JumpRecord> jumpMap;
    // The IR node tree: a head record whose Next is the first top-level node.
    NodeLink nodes;
    // Argument indices passed in ecx and edx (-1 none, -2 the hidden return-structure pointer).
    int32_t regArg1 = -1;
    int32_t regArg2 = -1;
    bool hasFramePointer = false;
    // The exception-handling prolog node (types 3 and 4), or null; a node of the tree.
    class vProlog* ehProlog = nullptr;
    // The try/catch structure read from the exception prolog, or null; made
    // afresh at every node-creation iteration.
    std::unique_ptr<CatchInfo> catchInfo;
    // The catch structure's save and restore points are in the jump map.
    bool catchMarksMade = false;
    EmulatedStack stack;
    // Emulated-state saves made at join points and not yet restored.
    int32_t joinSaves = 0;
    // The stores into memory outside the frame seen while the nodes were
    // built: instruction, destination and stored value (empty for an
    // operation on the destination itself).
    std::vector<std::unique_ptr<AssignPair>> stores;
    // Per instruction: the ASSIGN node placed there (the node belongs to the tree).
    std::vector<vAssign*> assignAt;
    // The value the last traced instruction wrote or compared (not owned).
    Var* lastValue = nullptr;
    // The statements of the compile pass and the lines they emit, with the
    // nesting level and the post-increment label (cpp/StatementList.h).
    StatementList code;
    // The frame node creation found (frame base, frame-pointer flag and
    // frame top), which the compile pass sets up again.
    struct FrameLayout {
        int32_t base = 0;
        int32_t pointer = 0;
        int32_t top = 0;
    } frame;
    // Backward jumps: the target, the jump, and the first jump target after
    // the target up to the jump (the target when there is none).
    std::vector<LoopRecord> loops;

    // Status flags, cleared together at the start of each Decompile.
    bool failed = false;
    bool compiling = false;
    bool decompiled = false;
    bool boundsChanged = false;
    bool exception = false;
    bool headerWritten = false;

    // Set by the statement compiler around a probing operand resolution, so
    // that it reports nothing.
    bool quietResolution = false;
    bool noAssignPass = false;
    // Node creation stops before structuring and leaves the flat node list
    // (for tools that rebuild the tree by hand).
    bool flatNodes = false;
    Array<Problem> problems;
    Array<uint32_t> callees;
    int32_t restartAt = -1;
    // The instruction at which this iteration of node creation runs the
    // inline-assembly fallback: where the previous one asked for the restart.
    int32_t fallbackAt = -1;
    host::qfile* logFile = nullptr;
    std::string fileBase;

private:
    void Reset();
    // Reads the instructions of [start, end); false after reporting a data byte
    // that the function cannot be shortened at.
    bool ReadInstructions();
    // Checks the debug symbol's line records against the instructions; answers
    // 1 when the bounds were corrected, 0 when they stand, -1 on failure.
    int CorrectBounds();
    // Compiles every top-level node in order; the instructions between two
    // nodes are traced on the way, and an instruction two nodes share is
    // traced once.
    void CompileTopLevel();
    void RunStatementPasses();
    void InsertDeclarations();
    // The function as the rewrite passes see it.
    RewriteFunction RewriteView();
    void WriteSectionHeader(host::qfile* file, const char* label);
    void WriteStatementLines(host::qfile* file, bool echo);
    void ChooseFileBase();
};

// The function being decompiled (the driver log writer and later phases read it).
extern vFunction* gCurrentFunction;
// The instruction number the tracer is at.
extern int32_t gCurrentInstruction;
