// C++ statements: what compiling the IR nodes produces. Each statement emits
// itself as one or more lines (a depth, the instruction range it came from
// and a phrase list); compound statements are flat entries followed by the
// deeper statements of their bodies, so nesting shows only through depth.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cpp/vCppAsmCode.h"
#include "ir/vAssign.h"
#include "ir/vIfElse.h"
#include "vars/Var.h"
#include "vars/VarPhrase.h"

class StatementList;
class vPhraseList;

// Statement kinds, numbered like the IR node kinds.
enum StatementKind : int32_t {
    kStmtAssign = 1,
    kStmtCall = 2,
    kStmtCondition = 4,
    kStmtIfAssign = 5,
    kStmtReturn = 6,
    kStmtSwitch = 7,
    kStmtDo = 8,
    kStmtWhile = 9,
    kStmtFor = 10,
    kStmtIf = 11,
    kStmtElse = 12,
    kStmtCase = 14,
    kStmtBreak = 15,
    kStmtContinue = 16,
    kStmtGoto = 17,
    kStmtDefault = 18,
    kStmtIfData = 19,
    kStmtLabel = 23,
    kStmtCatch = 24,
    kStmtAsm = 25,
};

class vCppExp {
public:
    explicit vCppExp(int32_t kind);
    vCppExp(const vCppExp&) = delete;
    vCppExp& operator=(const vCppExp&) = delete;
    virtual ~vCppExp();  // releases Phrases

    // Builds the phrases and appends the statement's lines to `lines`.
    virtual void Emit(StatementList& lines) = 0;
    // Fills Phrases with the statement's expression without emitting a line
    // (assignments, calls and ?: assignments).
    virtual void BuildPhrases(int32_t) {}

    int32_t Depth = 0;
    int32_t Start = 0;
    int32_t End = -1;
    int32_t Label = -1;
    const int32_t Kind;
    vPhraseList* Phrases;  // owned reference; the emitted line takes its own
};

class vCppAssign : public vCppExp {
public:
    vCppAssign(int32_t type, const AssignPair& pair, int32_t printFlag);
    void Emit(StatementList& lines) override;
    void BuildPhrases(int32_t flag) override;

    int32_t Type;      // MEM, LOCAL, ARG or REG (ir/vAssign.h)
    AssignPair Pair;   // instruction -1: an in-place update of the target
    int32_t Print;
};

enum ConditionRelation : int32_t {
    kRelEqual = 0,
    kRelNotEqual = 1,
    kRelGreater = 2,
    kRelLess = 3,
    kRelGreaterEqual = 4,
    kRelLessEqual = 5,
};

class vCppCondition : public vCppExp {
public:
    vCppCondition(int32_t relation, const Var& left, const Var& right);
    ~vCppCondition() override;
    // Builds its phrases; emits no line (the compound that owns it does).
    void Emit(StatementList& lines) override;
    // The condition's own text into Phrases: the comparison (or zero test),
    // wrapped in brackets where it needs them; the bracket count and the
    // joining operator are left to the compound.
    void BuildOwnPhrases();

    int32_t Relation;
    Var Left;
    Var Right;
    vCppAssign* Embedded = nullptr;  // owned
    int32_t Logic = kLogicAnd;  // ir/vIfElse.h LogicKind
    ParenField Bracket;  // brackets before (or, closing side, after) the condition
};

// Conditions owned by a compound statement.
using ConditionList = std::vector<std::unique_ptr<vCppCondition>>;

// `destination = conditions ? first : second;`, or, without a destination,
// the source of a register value that prints the ?: expression where it is
// used.
class vCppIfAssign : public vCppExp, public VarPhraseSource {
public:
    vCppIfAssign();
    void Emit(StatementList& lines) override;
    void BuildPhrases(int32_t flag) override;
    // A new list holding `conditions ? first : second`.
    VarPhraseList* MakePhraseList() override;

    ConditionList Conditions;
    Var First;
    Var Second;
    Var Destination;

private:
    // `conditions ? first : second` into `out`.
    void AppendChoice(vPhraseList& out);
};

class vCppReturn : public vCppExp {
public:
    vCppReturn();
    void Emit(StatementList& lines) override;
    Var Value;
};

class vCppSwitch : public vCppExp {
public:
    vCppSwitch();
    void Emit(StatementList& lines) override;
    Var Expression;
};

class vCppDoWhile : public vCppExp {
public:
    vCppDoWhile();
    void Emit(StatementList& lines) override;
};

class vCppWhile : public vCppExp {
public:
    explicit vCppWhile(int32_t closing);
    void Emit(StatementList& lines) override;
    ConditionList Conditions;
    int32_t Closing;  // closes a `do` body: ends with ";"
};

class vCppFor : public vCppExp {
public:
    vCppFor();
    void Emit(StatementList& lines) override;
    // A null entry ends the init list.
    std::vector<std::unique_ptr<vCppExp>> Inits;
    ConditionList Conditions;
    std::vector<std::unique_ptr<vCppExp>> Iterations;
};

class vCppIf : public vCppExp {
public:
    vCppIf();
    void Emit(StatementList& lines) override;
    ConditionList Conditions;
};

class vCppElse : public vCppExp {
public:
    vCppElse();
    void Emit(StatementList& lines) override;
};

class vCppCase : public vCppExp {
public:
    vCppCase(int32_t value, const Var& switchVar);
    void Emit(StatementList& lines) override;
    int32_t Value;
    Var SwitchVar;  // gives the type the value prints in
};

class vCppBreak : public vCppExp {
public:
    vCppBreak();
    void Emit(StatementList& lines) override;
};

class vCppContinue : public vCppExp {
public:
    vCppContinue();
    void Emit(StatementList& lines) override;
};

class vCppGoto : public vCppExp {
public:
    explicit vCppGoto(int32_t target);
    void Emit(StatementList& lines) override;
    int32_t Target;
};

class vCppDefault : public vCppExp {
public:
    vCppDefault();
    void Emit(StatementList& lines) override;
};

// One branch value of a ?: (taken by the ?: that owns it; no line).
class vCppIfData : public vCppExp {
public:
    vCppIfData();
    void Emit(StatementList&) override {}
    Var Value;
};

class vCppLabel : public vCppExp {
public:
    explicit vCppLabel(int32_t number);
    void Emit(StatementList& lines) override;
    int32_t Number;
};

class vCppCatch : public vCppExp {
public:
    explicit vCppCatch(int32_t type);
    void Emit(StatementList& lines) override;
    int32_t Type;  // 0 try begin, 1 catch all, 2 catch end
};

class vCppAsm : public vCppExp {
public:
    vCppAsm();
    void Emit(StatementList& lines) override;
    std::vector<AsmEntry> Entries;
};

// The condition text of `if`, `while`, `for` and ?: into `out`.
void BuildConditionPhrases(vPhraseList& out, ConditionList& conditions, int32_t wrapSingle);
