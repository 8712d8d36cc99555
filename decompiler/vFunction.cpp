#include "decompiler/vFunction.h"

#include <string>

#include "decompiler/AssignmentPoints.h"
#include "decompiler/BodyLines.h"
#include "decompiler/CallRework.h"
#include "decompiler/ExceptionFrames.h"
#include "support/FileBase.h"
#include "decompiler/LayerHooks.h"
#include "decompiler/Loops.h"
#include "decompiler/NodeCompilers.h"
#include "decompiler/Prolog.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/RunState.h"
#include "decompiler/Structure.h"
#include "host/functions.h"
#include "host/insn.h"
#include "host/items.h"
#include "host/names.h"
#include "ir/NodeDump.h"
#include "ir/vBlock.h"
#include "ir/vProlog.h"
#include "messages/zMessage.h"
#include "rewrites/RewritePasses.h"
#include "names/CppName.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeFunction.h"
#include "symbols/vSymTypeUDT.h"

// Set by Compile while it runs and restored to the outer value afterwards; the destructor clears
// it when it still points at the destroyed function.
vFunction* gCurrentFunction = nullptr;
// Index into `instructions` of the next instruction to trace. CreateNodes, Compile and
// CompileTopLevel advance it through TraceOne.
int32_t gCurrentInstruction = 0;

vFunction::vFunction(uint32_t start, uint32_t end) : start(start), end(end) { InstallLayerHooks(); }

vFunction::~vFunction() {
    // The node tree is owned by the function and freed here.
    DestroyTree(&nodes);
    if (logFile) CloseLog();
    if (gCurrentFunction == this) gCurrentFunction = nullptr;
}

// The prototype's name, else the host's name, followed by the bounds, e.g. "f (area:
// 0x00401000-0x00401050)".
std::string vFunction::Label() const {
    std::string name = prototype ? prototype->name : host::GetName(start);
    return name + text::Format(" (area: 0x%08X-0x%08X)", start, end);
}

std::string vFunction::DeclarationText() const {
    return prototype ? prototype->PrototypeText() : host::GetName(start) + "()";
}

// AddUnique, so a problem recorded twice is listed once.
void vFunction::AddProblem(const Problem& problem) { problems.AddUnique(problem); }

void vFunction::ReportProblems() {
    for (int i = 0; i < problems.Count(); ++i) {
        const Problem& problem = problems[i];
        // Problems are numbered by their position in the list.
        std::string message = "Problem " + std::to_string(i) + ": ";
        // Only these two kinds get a description; any other kind prints just its number.
        if (problem.kind == kProblemEmptyType) message += "Create new empty type - " + problem.name;
        else if (problem.kind == kProblemReplacedSymbol) message += "Replace symbol - " + problem.name;
        gMessage.Message(kMsgWarn, message);
    }
}

void vFunction::Reset() {
    code.Clear();
    instructions.clear();
    jumpMap.clear();
    failed = compiling = decompiled = boundsChanged = exception = headerWritten = false;
    callees.Clear();
    // -1 means no restart and no fallback instruction.
    restartAt = fallbackAt = -1;
}

int vFunction::Decompile() {
    gMessage.Message(kMsgInfo, "Decompile: Function " + Label());
    Reset();
    if (!ReadInstructions()) return 0;
    // -1 on a host failure, 1 when the bounds were changed, 0 when they were kept.
    int corrected = CorrectBounds();
    if (corrected < 0) return 0;
    if (corrected > 0) {
        boundsChanged = true;
        return 1;
    }
    // Built only after the bounds are final, from the instruction list that CreateNodes traces.
    jumpMap = BuildJumpMap(instructions);
    catchMarksMade = false;
    if (!CreateNodes()) return 0;
    Compile();
    if (failed) return 0;
    RunStatementPasses();
    InsertDeclarations();
    if (gSingleFunctionMode && !boundsChanged) WriteCpp("cpp");
    if (!problems.Empty()) ReportProblems();
    if (!boundsChanged) decompiled = true;
    return 1;
}

namespace {

// A direct jump to the instruction right after it goes nowhere: unoptimised
// code ends an empty `else` that way. As a no-op it splits no block.
void DropJumpToNext(Instruction& instruction) {
    // Only a direct jump with at least one operand qualifies.
    if (instruction.itype() != host::I_jmp || instruction.opCount < 1) return;
    const host::op_t& target = instruction.ops[0];
    // Only a near jump whose target is the address where this instruction ends.
    if (target.type != host::o_near || target.addr != instruction.end()) return;
    // Both the decoded operands and the host instruction's own operands are cleared, so both views
    // show an operand-less nop.
    instruction.insn.itype = host::I_nop;
    instruction.opCount = 0;
    instruction.ops[0] = host::op_t{};
    instruction.insn.Operands[0] = host::op_t{};
}

}  // namespace

bool vFunction::ReadInstructions() {
    uint32_t address = start;
    while (address < end) {
        // A byte the host marks as data stops decoding, as does an undecodable byte.
        uint32_t flags = host::get_flags_ex(address, 0);
        if (host::isData(flags)) break;
        // ua_ana0 decodes at `address` into host::cmd, which is copied next; 0 means nothing
        // decodes.
        int length = host::ua_ana0(address);
        if (length == 0) break;  // nothing decodes here: as a data byte
        instructions.push_back(Instruction::FromHost(host::cmd));
        DropJumpToNext(instructions.back());
        // A code item advances by the host's item end, anything else by the decoded length. If the
        // item end does not move forward, the length is used, so the loop always advances.
        uint32_t next = host::isCode(flags) ? host::get_item_end(address) : address + uint32_t(length);
        address = next > address ? next : address + uint32_t(length);
    }
    // Every byte up to `end` decoded: the bounds stand.
    if (address >= end) return true;

    // A data byte inside the function: it ends here when the code before it
    // cannot fall into it and the host accepts the shorter bounds.
    if (!instructions.empty() && instructions.back().IsUnconditionalTransfer() &&
        host::func_setend(start, address)) {
        // The shorter end is kept in the debug symbol's length as well, so both describe the same
        // range.
        end = address;
        if (debugSymbol) debugSymbol->length = end - start;
        return true;
    }
    // Anything else inside the bounds that is not code fails the read.
    gMessage.Message(kMsgError, text::Format("Ida: Non code byte at offset 0x%08X", address));
    return false;
}

// Runs once per debug symbol; linesConverted is set only when the records are converted or too few
// to check. The first record's address is not checked.
int vFunction::CorrectBounds() {
    if (!debugSymbol || debugSymbol->linesConverted) return 0;
    Array<LineRecord>& lines = debugSymbol->lines;
    // With fewer than two records there is nothing to check; the symbol is marked converted
    // unchanged.
    if (lines.Count() < 2) {
        debugSymbol->linesConverted = 1;
        return 0;
    }
    // Every line record from the second on must start an instruction of this
    // function. File records carry a file index, not an address.
    for (int i = 1; i < lines.Count(); ++i) {
        if (lines[i].flags & kLineFile) continue;
        uint32_t address = lines[i].address;
        // The record starts one of this function's instructions: no correction is needed.
        if (InstructionIndexAt(instructions, address) >= 0) continue;

        // The address lies in another host function. That function is deleted and this one is
        // extended to its end, taking in its code.
        if (host::func_t* other = host::get_func(address)) {
            uint32_t otherStart = other->startEA, otherEnd = other->endEA;
            // Each host step that fails ends the correction with -1 after a warning.
            if (!host::del_func(otherStart)) {
                gMessage.Message(kMsgWarn, text::Format("vFunction: Can't delete function - 0x%08X", otherStart));
                return -1;
            }
            if (!host::func_setend(start, otherEnd)) {
                gMessage.Message(kMsgWarn, "vFunction: Can't correct function.");
                return -1;
            }
            end = otherEnd;
        } else {
            // Code the host function does not cover: make the function anew
            // from its start, and make sure it reaches the line's address.
            uint32_t oldEnd = end;
            // Deleting and re-adding from the start lets the host find the function's extent
            // again.
            host::del_func(start);
            bool made = host::add_func(start, host::BADADDR) && host::get_func(start);
            // If the new function still ends at or before the line's address, its end is set to
            // the end of the item at that address, or one byte past the address when the item end
            // does not move forward.
            if (made && host::get_func(start)->endEA <= address) {
                uint32_t itemEnd = host::get_item_end(address);
                made = host::func_setend(start, itemEnd > address ? itemEnd : address + 1);
            }
            if (!made) {
                // After a failure, a function that no longer exists at `start` is added back with
                // the old end, so the host keeps a function there.
                if (!host::get_func(start)) host::add_func(start, oldEnd);
                gMessage.Message(kMsgWarn, text::Format("vFunction: Can't correct function - 0x%08X", start));
                return -1;
            }
            end = host::get_func(start)->endEA;
        }
        // Returns after the first correction. The other records stay unchecked and linesConverted
        // stays unset, so a later call checks them all again.
        return 1;
    }
    for (int i = 1; i < lines.Count(); ++i) {
        if (lines[i].flags & kLineFile) continue;
        // The record's address is replaced by its instruction index. The loop above found every
        // such address, so no -1 is stored.
        lines[i].address = uint32_t(InstructionIndexAt(instructions, lines[i].address));
    }
    debugSymbol->linesConverted = 1;
    return 0;
}

// Resets the emulated registers and FPU. It then names the registers that carry `this`, a hidden
// return pointer or arguments according to the prototype's calling convention, and sets up the
// stack.
bool vFunction::PrepareTrace() {
    gRegisters.ClearRegisters();
    gRegisters.saved.clear();
    gFpu.ClearFpu();
    gFpu.saved.clear();
    joinSaves = 0;
    regArg1 = regArg2 = -1;
    // eax, ecx and edx start empty rather than unknown.
    for (int32_t reg : {kRegEax, kRegEcx, kRegEdx}) gRegisters.SetRegisterState(reg, kVarEmpty);

    // -1 when there is no prototype. The lambdas below dereference the prototype and are called
    // only on the branches of a known convention.
    int convention = prototype ? prototype->CallingConvention(true) : -1;
    auto classPointer = [&]() -> vSymType* {
        vSymTypeUDT* udt = prototype->ClassType();
        return udt && gSymTypes ? gSymTypes->CreatePointer(udt, false) : nullptr;
    };
    auto nameThis = [&](int32_t reg) {
        gRegisters.NameRegister(reg, "this", kVarThis);
        gRegisters.Reg(reg)->typeRef.type = classPointer();
    };
    auto nameReturnUdt = [&](int32_t reg) {
        gRegisters.NameRegister(reg, "__$ReturnUdt", kVarReturnUdt);
        vSymType* returned = prototype->ReturnType();
        gRegisters.Reg(reg)->typeRef.type = returned && gSymTypes ? gSymTypes->CreatePointer(returned, false) : nullptr;
    };
    // The next argument that fits a register goes into `reg`; answers its index.
    int nextArgument = 0;
    // NextRegisterArgument moves `i` to the next argument that fits a register, or makes it
    // negative when none is left. The answer is that index or -1, and the search continues after
    // it.
    auto nameArgument = [&](int32_t reg) -> int32_t {
        int i = nextArgument;
        std::string name = prototype->NextRegisterArgument(i);
        if (i < 0) return -1;
        gRegisters.NameRegister(reg, name, kVarName);
        gRegisters.Reg(reg)->typeRef.type = prototype->ArgumentType(i);
        nextArgument = i + 1;
        return i;
    };
    // Without a prototype, ecx and edx may carry arguments, so their content is unknown rather
    // than empty.
    if (convention == -1) {
        gRegisters.SetRegisterState(kRegEcx, kVarUnknown);
        gRegisters.SetRegisterState(kRegEdx, kVarUnknown);
    } else if (convention == kCallThiscall) {
        nameThis(kRegEcx);
    } else if (convention == kCallFastcall) {
        vSymType* returned = prototype->ReturnType();
        bool returnsStructure = returned && returned->IsUDT();
        if (prototype->isMember && !prototype->IsStatic()) {
            nameThis(kRegEcx);
            if (returnsStructure) {
                nameReturnUdt(kRegEdx);
                // -2 marks the first register argument slot as taken by the hidden return pointer,
                // not by a declared argument.
                regArg1 = -2;
            } else {
                regArg1 = nameArgument(kRegEdx);
            }
        } else if (returnsStructure) {
            // A non-member function returning a structure gets the return pointer in ecx, which
            // leaves only edx for an argument.
            nameReturnUdt(kRegEcx);
            regArg1 = -2;
            regArg2 = nameArgument(kRegEdx);
        } else {
            regArg1 = nameArgument(kRegEcx);
            // The second register is named only when the first argument was found.
            if (regArg1 >= 0) regArg2 = nameArgument(kRegEdx);
        }
    }
    return stack.InitStack(*this) != 0;
}

int vFunction::CreateNodes() {
    // Structuring asks for another run when a jump lands on its own start;
    // each run hands one more instruction to the fallback, so more runs than
    // instructions means the requests do not settle.
    size_t runs = 0;
    do {
        // Each restart hands one more instruction to the fallback, so runs beyond the instruction
        // count plus one cannot settle. E.g. with 5 instructions, the 7th run fails.
        if (++runs > instructions.size() + 1) {
            gMessage.Message(kMsgError, "CreateNodes: Too many restarts!");
            return 0;
        }
        // The previous run's restart request becomes this run's fallback instruction.
        fallbackAt = restartAt;
        restartAt = -1;
        gCurrentInstruction = 0;
        blockStart = 0;
        if (!PrepareTrace()) return 0;
        // Every iteration builds the tree and the store records afresh.
        stores.clear();
        // The store, assignment and loop records refer to the previous tree, so they go with it.
        assignAt.clear();
        loops.clear();
        ClearLoopMarks();
        // The node tree is rebuilt from scratch on every run.
        DestroyTree(&nodes);
        ehProlog = nullptr;
        catchInfo.reset();
        lastValue = nullptr;
        if (!RecogniseProlog(*this)) {
            gMessage.Message(kMsgError, "CreateNodes: Unknown prolog type.");
            return 0;
        }
        // A recognised exception-handling prolog brings its function info and catch blocks, which
        // must parse for the run to go on.
        if (ehProlog) {
            ReadFuncInfo(*ehProlog);
            if (!ParseCatch(*this)) return 0;
        }
        if (debugSymbol) stack.DeclareFrameSymbols(*this, debugSymbol);
        // The snapshot taken here holds the names and types that AddDeclaredVariables prefers when
        // declaring stack slots.
        stack.Snapshot();
        SettlePrologEnd(*this);
        // The body's nodes start after the prolog.
        if (nodes.Next && nodes.Next->Node && nodes.Next->Node->Kind == kNodeProlog) {
            // Tracing of the body starts after the prolog node's last instruction.
            blockStart = nodes.Next->Node->End + 1;
        }
        // Tracing stops at the end of the instructions or as soon as an instruction fails.
        for (; gCurrentInstruction < int32_t(instructions.size()) && !failed; ++gCurrentInstruction) {
            TraceOne(*this);
        }
        NodeLink* second = nodes.Next ? nodes.Next->Next : nullptr;
        // When the node after the prolog is a call, the prolog's end is settled again now that the
        // call exists.
        if (second && second->Node && second->Node->Kind == kNodeCall) SettlePrologEnd(*this);
        restartAt = -1;
        Dump("000");
        if (failed) {
            // After a failed trace the recorded call reworks are dropped and no later step runs.
            DropCallReworks(*this);
            return 0;
        }
        FindLoops(*this);
        ReworkCalls(*this);
        // The tree is dumped again only when assignment points were placed.
        if (PlaceAssignmentPoints(*this)) Dump("001");
        // In flat mode the tree is left unstructured, dumped as "blk", and never restarted.
        if (flatNodes) {
            Dump("blk");
            return 1;
        }
        // A nonzero result fails. Otherwise Structure may have set restartAt, which repeats the
        // whole run.
        if (Structure(*this) != 0) return 0;
    } while (restartAt != -1);
    return 1;
}

void vFunction::Compile() {
    // The compile pass re-traces from a fresh machine with the frame node
    // creation found; its local records start empty so that their access
    // histories are its own.
    frame = FrameLayout{stack.frameBase, stack.framePointer, stack.frameTop};
    // Compilation re-traces from instruction zero, so copy-run state and recorded stores from node
    // creation are dropped.
    nodecompile::ResetCopyRuns();
    stores.clear();
    code.Clear();
    PrepareTrace();
    // The outer function is kept so that a nested compile hands the global back when done.
    vFunction* outer = gCurrentFunction;
    gCurrentFunction = this;
    compiling = true;
    lastValue = nullptr;
    gCurrentInstruction = 0;
    NodeLink* first = nodes.Next;
    // The frame is reset here only when the first node is not a prolog that resets it itself.
    bool prologResets = first && first->Node && first->Node->Kind == kNodeProlog &&
                        static_cast<vProlog*>(first->Node)->ResetFrame;
    if (!prologResets) ResetFrame();
    CompileTopLevel();
    // Statements still pending after the last node are flushed into `code`.
    code.EmitPending();
    gCurrentFunction = outer;
    // The compiled statements go to the log as section "c00".
    WriteCpp("c00");
}

void vFunction::CompileTopLevel() {
    for (NodeLink* link = nodes.Next; link; link = link->Next) {
        if (!link->Node) continue;
        // Instructions that no node covers still change the machine state
        // that the nodes after them read.
        for (int32_t gapEnd = link->Node->Start; gCurrentInstruction < gapEnd; ++gCurrentInstruction) TraceOne(*this);
        nodecompile::SetTraceFloor(gCurrentInstruction);
        link->Node->Compile(link);
    }
    // The floor goes back to 0 once every node is compiled.
    nodecompile::SetTraceFloor(0);
}

void vFunction::ResetFrame() {
    // Restores the frame values that Compile copied from the node-creation stack, then rebuilds
    // the local area and its snapshot from them.
    stack.frameBase = frame.base;
    stack.framePointer = frame.pointer;
    stack.frameTop = frame.top;
    stack.CloseLocalArea(false);
    if (debugSymbol) stack.DeclareFrameSymbols(*this, debugSymbol);
    stack.Snapshot();
}

namespace {

void AddDeclaredVariables(EmulatedStack& stack, RewriteFunction& rewrite) {
    // The stack variables to declare, in table order: the locals, then
    // locals the debug information places among the arguments. A parameter
    // is declared with the function. The declared name and type are those
    // of the slot's entry when the frame was set up (the snapshot); a slot
    // declared later than that (a union stored during compilation) has its
    // entry only on the live stack.
    auto add = [&](const StackSlotRecord& record, int32_t index) {
        // Only declared, non-excluded records with a valid entry index are added.
        if (!record.declared || record.excluded || index < 0) return;
        Var* var = nullptr;
        // The snapshot entry wins when it has a name; otherwise the live entry is used, if
        // present.
        if (size_t(index) < stack.snapshot.size() && !stack.snapshot[size_t(index)].name.empty())
            var = &stack.snapshot[size_t(index)];
        else if (size_t(index) < stack.entries.size() && stack.entries[size_t(index)])
            var = stack.entries[size_t(index)].get();
        // An entry without a name is not declared.
        if (var && !var->name.empty()) rewrite.variables.push_back({var, record.scopeFirst, record.scopeLast});
    };
    // Local record r belongs to stack entry frameBase + r.
    for (size_t r = 0; r < stack.localRecords.size(); ++r) add(stack.localRecords[r], stack.frameBase + int32_t(r));
    // Argument record n belongs to the entry n words above the return
    // address, one more above it with a frame pointer (the saved ebp).
    const int32_t above = stack.frameBase - 1 - (stack.framePointer ? 1 : 0);
    // E.g. frameBase 10 with a frame pointer gives above = 8, so argument record 0 maps to entry 8
    // and record 1 to entry 7.
    for (size_t n = 0; n < stack.argRecords.size(); ++n) add(stack.argRecords[n], above - int32_t(n));
}

}  // namespace

RewriteFunction vFunction::RewriteView() {
    RewriteFunction rewrite{code};
    rewrite.prototype = prototype;
    rewrite.regArg1 = regArg1;
    rewrite.regArg2 = regArg2;
    rewrite.boundsChanged = &boundsChanged;
    if (prototype) {
        rewrite.isConstructor = prototype->IsConstructor();
        rewrite.isDestructor = prototype->IsDestructor();
        vSymType* returnType = prototype->ReturnType();
        // Constructors count as returning a structure by value, as does a prototype whose passing
        // code for index -1 is by value with a record return type.
        rewrite.returnsStructByValue = rewrite.isConstructor || (prototype->PassingCode(-1) == kPassValue &&
                                                                 returnType && returnType->IsUDT());
    }
    return rewrite;
}

void vFunction::RunStatementPasses() {
    RewriteFunction rewrite = RewriteView();
    // Each rewrite group writes its result to the log under the tag it passes.
    RunRewriteGroups(rewrite, [&](const char* tag) { WriteCpp(tag); });
}

void vFunction::InsertDeclarations() {
    // The declarations of the stack variables, then the steps after them.
    RewriteFunction rewrite = RewriteView();
    // The declarations are added to the same rewrite view before the final rewrites run over it.
    AddDeclaredVariables(stack, rewrite);
    RunFinalRewrites(rewrite);
}

void vFunction::ChooseFileBase() {
    std::string fullName = prototype ? prototype->name : host::GetName(start);
    // An unnamed function is named from its start address, e.g. "sub_401000".
    if (fullName.empty()) fullName = text::Format("sub_%X", start);
    // Kept in fileBase, so the log and .cpp paths are derived from the same base.
    fileBase = ReserveFileBase(FileBaseFromName(fullName));
}

// Both paths are empty until a file base is chosen.
std::string vFunction::LogPath() const { return fileBase.empty() ? "" : gOutputFolders.temp + fileBase + ".log"; }
std::string vFunction::CppPath() const { return fileBase.empty() ? "" : gOutputFolders.temp + fileBase + ".cpp"; }

void vFunction::OpenLog() {
    // The log is opened once, choosing the file base first if needed. The message log is pointed
    // at it on every call.
    if (!logFile) {
        if (fileBase.empty()) ChooseFileBase();
        logFile = host::qfopen(LogPath().c_str(), "wt");
    }
    gMessage.functionLog = logFile;
}

void vFunction::CloseLog() {
    // The message log is detached only when it still points at this function's file.
    if (gMessage.functionLog == logFile) gMessage.functionLog = nullptr;
    host::qfclose(logFile);
    logFile = nullptr;
}

void vFunction::WriteSectionHeader(host::qfile* file, const char* label) {
    host::qfputs("\n\n++++++++++++++++++++++++++++++++++++\n", file);
    host::qfputs((std::string("  Section ") + label).c_str(), file);
    host::qfputs("\n++++++++++++++++++++++++++++++++++++\n\n", file);
}

int vFunction::Dump(const char* label) {
    WriteSectionHeader(logFile, label);
    // Every node of the tree is dumped with its depth; the result is WalkTree's count.
    int written = WalkTree(&nodes, [&](int depth, NodeLink* link) { DumpNode(depth, link, instructions, logFile); });
    host::qflush(logFile);
    return written;
}

void vFunction::WriteStatementLines(host::qfile* file, bool echo) {
    for (std::string& line : BodyLines(code)) {
        if (echo) gMessage.Message(kMsgInfo, line);
        line += '\n';
        host::qfputs(line.c_str(), file);
    }
}

void vFunction::WriteCpp(const char* label) {
    // Label "cpp" writes a separate .cpp file and echoes its lines as messages; any other label
    // appends a section to the log.
    bool isCpp = std::string(label) == "cpp";
    host::qfile* file = logFile;
    if (isCpp) {
        file = host::qfopen(CppPath().c_str(), "wt");
    } else {
        WriteSectionHeader(file, label);
    }
    std::string declaration = DeclarationText();
    host::qfputs(declaration.c_str(), file);
    host::qfile* detached = nullptr;
    if (isCpp) {
        // The message log is detached while the lines are echoed and restored once the file is
        // written.
        detached = gMessage.functionLog;
        gMessage.functionLog = nullptr;
        gMessage.Message(kMsgInfo, declaration);
    }
    host::qfputs("\n{\n", file);
    if (isCpp) gMessage.Message(kMsgInfo, "{");
    WriteStatementLines(file, isCpp);
    host::qfputs("}\n", file);
    host::qflush(file);
    if (isCpp) {
        gMessage.Message(kMsgInfo, "}");
        gMessage.functionLog = detached;
        host::qfclose(file);
    }
}

void vFunction::WriteText(host::qfile* file, bool declarationOnly, bool isInline) {
    std::string text = isInline ? "inline " : "";
    text += DeclarationText();
    host::qfputs(text.c_str(), file);
    if (declarationOnly) {
        host::qfputs("\n\n", file);
        return;
    }
    host::qfputs("\n{\n", file);
    if (decompiled) WriteStatementLines(file, false);
    else host::qfputs("\t// Error in function, see log file.\n", file);
    host::qfputs("}\n\n", file);
}
