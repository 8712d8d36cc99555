// The call-graph walk of the whole-program run. A recursive walk (decompile
// a function, resolve its problems, which may decompile a constructor and a
// destructor first, then follow its callees and, for a constructor, the
// virtual functions of its class) would nest one native frame per call level
// of the analysed program. Here every pending operation is a frame on an
// explicit stack; a frame asks for a nested walk by answering a call, and it
// receives the nested walk's result when it is resumed. The order of the
// work is exactly that of the recursive walk.
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/area.h"
#include "host/bytes.h"
#include "host/names.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "output/vModule.h"
#include "plugin/RunProgress.h"
#include "plugin/WholeProgram.h"
#include "plugin/vBrenvik.h"
#include "support/text.h"
#include "symbols/vSymTypeFunction.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"

namespace {

// Nested vtable walks stop here when the class does not say how many slots
// its tables have.
constexpr uint32_t kUnknownSlotCount = 999;
// Rounds of problem resolution before a function counts as an error.
constexpr int kMaxProblemRounds = 3;

// What a frame answers when it stops: walk a callee first, become the walk
// of a function's callees, end with a result, or (inside a frame only) go on.
struct Step {
    enum Kind { kCall, kFollow, kReturn, kContinue } kind;
    uint32_t address = 0;
    vFunction* function = nullptr;
    int value = 0;

    static Step Call(uint32_t address) { return {kCall, address, nullptr, 0}; }
    static Step Follow(vFunction* function) { return {kFollow, 0, function, 0}; }
    static Step Return(int value) { return {kReturn, 0, nullptr, value}; }
    static Step Continue() { return {kContinue, 0, nullptr, 0}; }
};

class Frame {
public:
    virtual ~Frame() = default;
    // Runs until the frame needs a nested walk or is done; `childResult` is
    // the result of the nested walk it asked for last (0 on the first call).
    virtual Step Resume(int childResult) = 0;
};

void Warn(const std::string& text) { gMessage.Message(kMsgWarn, text); }

// The callees that frames on the stack have still to visit.
int& QueuedCallees() { return gRunProgress.functionsQueued; }

void ReportFunction(const vFunction& function) {
    if (!gRunProgressHook) return;
    gRunProgress.functionsDone = gDriver->decompiledFunctions.Count();
    gRunProgress.function = function.Label();
    ReportRunProgress();
}

// DecompileAndFollow with ResolveProblems inside it: both may ask for the
// walk of a constructor or a destructor in the middle.
class DecompileFrame : public Frame {
public:
    explicit DecompileFrame(uint32_t address) : address_(address) {}

    Step Resume(int childResult) override {
        for (;;) {
            switch (state_) {
            case kDecompile: {
                int skipped = 0;
                function_ = gDriver->DecompileFunction(address_, 0, &skipped);
                if (!function_ || !gWaitBox) return Step::Return(0);
                ReportFunction(*function_);
                if (skipped) return Step::Return(1);
                if (function_->problems.Empty()) {
                    if (!function_->decompiled) {
                        RecordError(function_);
                        return Step::Return(1);
                    }
                    return Step::Follow(function_);
                }
                lastResult_ = 0;
                state_ = kNextProblem;
                break;
            }
            case kNextProblem:
                if (Step step = NextProblem(); step.kind != Step::kContinue) return step;
                break;
            case kAfterConstructor:
                if (childResult == 0) {
                    Warn("Brenvik: Can't decompile " + className_ + " constructor!");
                    return Resolved(0);
                }
                if (Step step = Destructor(); step.kind != Step::kContinue) return step;
                break;
            case kAfterDestructor:
                if (childResult == 0) {
                    Warn("Brenvik: Can't decompile " + className_ + " destructor!");
                    return Resolved(0);
                }
                lastResult_ = 1;
                state_ = kNextProblem;
                break;
            }
        }
    }

private:
    enum State { kDecompile, kNextProblem, kAfterConstructor, kAfterDestructor };

    // Takes the next problem record.
    Step NextProblem() {
        Array<Problem>& problems = function_->problems;
        if (problems.Empty()) return Resolved(lastResult_);
        Problem problem = problems[0];
        lastResult_ = 0;
        if (problem.kind == kProblemNoDerivedClass || problem.kind == kProblemUnknownCaller) {
            // This record and the ones after it stay.
            std::string what = problem.kind == kProblemNoDerivedClass
                                   ? "not found derived UDT " + problem.name
                                   : text::FormatBounded(64, "unknown caller type (0x%08X)", problem.value);
            Warn("Brenvik: Problem - " + what);
            WriteDriverLog("++\n");
            if (gCurrentModule) return Resolved(0);
            gDriver->problemFunctions.AddUnique(function_->start);
            return Resolved(2);
        }
        problems.RemoveAtKeepOrder(0);
        if (problem.kind == kProblemReplacedSymbol) {
            function_->decompiled = false;
            lastResult_ = 1;
        } else if (problem.kind == kProblemEmptyType) {
            className_ = problem.name;
            uint32_t constructor = host::get_name_ea(host::BADADDR, ("??0" + className_ + "@@QAE@XZ").c_str());
            constructorMissing_ = constructor == host::BADADDR;
            if (!constructorMissing_) {
                state_ = kAfterConstructor;
                return Step::Call(constructor);
            }
            Warn("Brenvik: Can't locate " + className_ + " constructor!");
            return Destructor();
        }
        return Step::Continue();
    }

    Step Destructor() {
        uint32_t destructor = host::get_name_ea(host::BADADDR, ("??1" + className_ + "@@UAE@XZ").c_str());
        if (destructor != host::BADADDR) {
            state_ = kAfterDestructor;
            return Step::Call(destructor);
        }
        Warn("Brenvik: Can't locate " + className_ + " destructor!");
        if (constructorMissing_) return Resolved(0);
        lastResult_ = 1;
        state_ = kNextProblem;
        return Step::Continue();
    }

    // What DecompileAndFollow does with the result of ResolveProblems.
    Step Resolved(int result) {
        if (!gWaitBox) return Step::Return(1);
        if (result == 0) {
            RecordError(function_);
            return Step::Return(1);
        }
        if (result == 2) return Step::Return(1);
        if (tries_ == kMaxProblemRounds) {
            RecordError(function_);
            return Step::Return(1);
        }
        ++tries_;
        if (function_->decompiled) return Step::Follow(function_);
        state_ = kDecompile;  // a problem cleared the mark: decompile again
        return Step::Continue();
    }

    uint32_t address_;
    State state_ = kDecompile;
    vFunction* function_ = nullptr;
    int tries_ = 0;
    int lastResult_ = 0;
    std::string className_;
    bool constructorMissing_ = false;
};

// The class of a member function's debug symbol: the pointee of its `this`.
vSymTypeUDT* ClassOf(const vFunction& function) {
    if (!function.debugSymbol) return nullptr;
    auto* signature = dynamic_cast<vSymTypeFunctionSignature*>(function.debugSymbol->functionType);
    if (!signature || !signature->thisType) return nullptr;
    vSymType* self = signature->thisType;
    vSymTypeUDT* udt = AsUDT(self);
    return udt || !self->IsPointer() ? udt : AsUDT(self->GetType());
}

// FollowCallees, then DecompileVirtualFunctions for a constructor.
class FollowFrame : public Frame {
public:
    explicit FollowFrame(vFunction* function) : function_(function) {
        queued_ = function->callees.Count();
        QueuedCallees() += queued_;
    }
    ~FollowFrame() override { QueuedCallees() -= queued_; }

    Step Resume(int childResult) override {
        if (state_ == kAfterCallee && !gWaitBox) return Step::Return(1);
        if (state_ == kAfterVirtual) {
            if (childResult == 0) gMessage.Message(kMsgError, "Brenvik: Can't decompile virtual function!");
            if (!gWaitBox) return Step::Return(1);
            ++slot_;
        }
        if (state_ == kCallees || state_ == kAfterCallee) {
            while (next_ < function_->callees.Count()) {
                uint32_t callee = function_->callees[next_++];
                if (queued_ > 0) {
                    --queued_;
                    --QueuedCallees();
                }
                if (IsHandled(callee)) continue;
                state_ = kAfterCallee;
                return Step::Call(callee);
            }
            if (!function_->prototype || !function_->prototype->IsConstructor()) return Step::Return(1);
            class_ = ClassOf(*function_);
            if (!class_) return Step::Return(1);
            state_ = kVirtuals;
            StartTable();
        }
        return NextVirtual();
    }

private:
    enum State { kCallees, kAfterCallee, kVirtuals, kAfterVirtual };

    void StartTable() {
        slot_ = 0;
        shape_ = class_->VTableShape();
        slotCount_ = shape_ && shape_->HasFlag(kSymSizeKnown) ? shape_->slotCount : kUnknownSlotCount;
    }
    void EndTable(uint32_t slots) {
        if (shape_) {
            shape_->slotCount = slots;
            shape_->SetFlag(kSymSizeKnown, true);
        }
        ++table_;
        StartTable();
    }

    // The next slot of the class's tables whose function has to be walked.
    Step NextVirtual() {
        state_ = kVirtuals;
        while (table_ < class_->vfptrs.Count()) {
            uint32_t table = class_->vfptrs[table_].table;
            if (table == 0 || table == host::BADADDR || slot_ >= slotCount_) {
                ++table_;
                StartTable();
                continue;
            }
            uint32_t entry = host::get_long(table + 4 * slot_);
            if (entry == 0) {
                EndTable(slot_);
                continue;
            }
            entry = ResolveThunk(entry);
            CppName* name = GetCppName(entry, 1, 0);
            if (!name) {
                ++slot_;
                continue;
            }
            if (!name->isMember) {
                if (name->hostName != "__purecall") Warn("Brenvik: Found special virtual function " + name->name);
                ++slot_;
                continue;
            }
            if (name->kind == 0) {
                EndTable(slot_);
                continue;
            }
            if (name->className == class_->GetName()) {
                if (gDriver->decompiledFunctions.Contains(entry)) {
                    ++slot_;
                    continue;
                }
                state_ = kAfterVirtual;
                return Step::Call(entry);
            }
            if (class_->IsDerivedFrom(name->className)) {
                ++slot_;  // inherited
                continue;
            }
            if (slotCount_ == kUnknownSlotCount) {
                EndTable(slot_);
                continue;
            }
            Warn("Brenvik: Unknown scope virtual function " + name->name);
            ++slot_;
        }
        return Step::Return(1);
    }

    vFunction* function_;
    State state_ = kCallees;
    int next_ = 0;
    int queued_ = 0;
    vSymTypeUDT* class_ = nullptr;
    vSymTypeVTableShape* shape_ = nullptr;
    int table_ = 0;
    uint32_t slot_ = 0;
    uint32_t slotCount_ = 0;
};

// Runs frames until the first one returns; answers its result.
int Walk(std::unique_ptr<Frame> first) {
    std::vector<std::unique_ptr<Frame>> stack;
    stack.push_back(std::move(first));
    int result = 0;
    while (!stack.empty()) {
        Step step = stack.back()->Resume(result);
        result = 0;
        switch (step.kind) {
        case Step::kCall:
            stack.push_back(std::make_unique<DecompileFrame>(step.address));
            break;
        case Step::kFollow:
            // DecompileAndFollow answers what FollowCallees answers: the
            // frame is replaced, as a tail call would be.
            stack.back() = std::make_unique<FollowFrame>(step.function);
            break;
        case Step::kReturn:
            result = step.value;
            stack.pop_back();
            break;
        case Step::kContinue:
            break;
        }
    }
    return result;
}

}  // namespace

int DecompileAndFollow(uint32_t address) { return Walk(std::make_unique<DecompileFrame>(address)); }

int FollowCallees(vFunction* function) {
    if (!function) return 1;
    return Walk(std::make_unique<FollowFrame>(function));
}

bool IsHandled(uint32_t address) {
    return !(gCVInfo && gCVInfo->IsInUserCode(address)) || gDriver->problemFunctions.Contains(address) ||
           gDriver->errorFunctions.Contains(address);
}

void RecordError(vFunction* function) {
    if (!function || IsNeverDecompiled(*function)) return;
    gDriver->errorFunctions.AddUnique(function->start);
    // The log of a function that raised an exception was deleted already.
    if (function->exception || function->fileBase.empty()) return;
    if (CopyFileOver(function->LogPath(), gOutputFolders.errorLogs + function->fileBase + ".log") &&
        kDeleteTemporaryFiles) {
        DeleteFileQuietly(function->LogPath());
    }
}

void RetryProblemFunctions() {
    Array<uint32_t>& problems = gDriver->problemFunctions;
    if (problems.Empty()) return;
    InfoToDriverLog("Try to decompile problem functions...");
    while (!problems.Empty()) {
        int skipped = 0;
        vFunction* function = gDriver->DecompileFunction(problems[0], 1, &skipped);
        if (!gWaitBox) return;
        if (function) {
            ReportFunction(*function);
            if (function->decompiled) FollowCallees(function);
            else RecordError(function);
        }
        problems.RemoveAtKeepOrder(0);
    }
    WriteStatistics(1);
}
