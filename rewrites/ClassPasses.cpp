// Group "c05": the virtual-table stores and member constructions at the
// start of a constructor become its initialiser list; a destructor loses the
// virtual-table stores and the member and base destructions that the
// compiler adds to its body.
#include <algorithm>
#include <string>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/Initializers.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/Var.h"

namespace {

// Classes visited at most by one walk over a hierarchy (damaged debug
// information may make it cyclic).
constexpr int kClassVisitBudget = 256;

const char* const kVectorConstructor = "`vector constructor iterator'";
const char* const kVectorDestructor = "`eh vector destructor iterator'";

// The function's class as the registry knows it.
struct OwnClass {
    std::string name;
    const vSymTypeUDT* udt = nullptr;
};

OwnClass ClassOf(const RewriteFunction& function) {
    OwnClass own;
    if (!function.prototype) return own;
    own.name = function.prototype->className;
    if (gSymTypes && !own.name.empty()) {
        vSymType* found = gSymTypes->FindType(kTagUDT, own.name);
        if (found && found->IsUDT()) own.udt = static_cast<const vSymTypeUDT*>(found);
    }
    return own;
}

// --- virtual-table pointers ------------------------------------------------

// The virtual-table pointers a class gets from its leading bases: each base
// with a virtual table brings its own number of them, at least one.
int InheritedTablePointers(const vSymTypeUDT& udt, int& budget) {
    int count = 0;
    for (int i = 0; i < udt.CountBases(); ++i) {
        if (--budget < 0) break;
        const vSymTypeUDT* base = udt.GetBase(i);
        if (!base || !base->VTableShape()) continue;
        int own = InheritedTablePointers(*base, budget);
        count += own ? own : 1;
    }
    return count;
}

int TablePointerCount(const OwnClass& own) {
    int budget = kClassVisitBudget;
    return std::max(1, own.udt ? InheritedTablePointers(*own.udt, budget) : 0);
}

// What a line does to the virtual-table pointer: a store into it, reached
// through `this` or not (`this->vftable = ...`), counts as an assignment;
// otherwise the usage code of the name "vftable".
int TablePointerUse(vPhraseList& phrases) {
    std::string anyName;
    AssignmentShape shape = AssignmentPattern(phrases, anyName, NameMatch::kPrefix);
    if (shape.code == kUseAssign && !shape.constructor && shape.target->var.Last()->name == "vftable")
        return kUseAssign;
    Var* found = nullptr;
    return UsageOf(phrases, "vftable", &found);
}

struct TableStores {
    bool allSeen = false;  // as many mentions as the class has table pointers
    LineIter end;          // the line after the last mention counted
    bool removed = false;
};

// Among the first mentions of the virtual-table pointer, one per pointer the
// class has, the stores go.
TableStores RemoveTableStores(StatementList& code, const OwnClass& own) {
    LineList& lines = code.lines;
    const int wanted = TablePointerCount(own);
    TableStores stores;
    stores.end = lines.end();
    int seen = 0;
    for (LineIter line = lines.begin(); line != lines.end() && seen < wanted;) {
        int use = line->phrases ? TablePointerUse(*line->phrases) : kUseNone;
        if (use == kUseNone) {
            ++line;
            continue;
        }
        ++seen;
        if (use == kUseAssign) {
            line = RemoveLine(code, line);
            stores.removed = true;
        } else {
            ++line;
        }
        stores.end = line;
    }
    stores.allSeen = seen == wanted;
    return stores;
}

// --- constructions and destructions ---------------------------------------

// Whether `name` is the short name of the class or of one of its bases (a
// call of the class's own methods and its bases' prints the short name).
bool NamesClassOrBase(const std::string& name, const vSymTypeUDT& udt, int& budget) {
    if (--budget < 0) return false;
    if (ClassShortName(udt.GetName()) == name) return true;
    for (int i = 0; i < udt.CountBases(); ++i) {
        const vSymTypeUDT* base = udt.GetBase(i);
        if (base && NamesClassOrBase(name, *base, budget)) return true;
    }
    return false;
}

// The class of the object a call holds (`this->m.T()` as one call phrase):
// the structure behind the type it prints in, through one pointer.
std::string HeldObjectClass(const vCppFunctionCall& call) {
    vPhraseList* callee = PhraseListOf(call.calleeExpression->var);
    vCppVariable* object = callee && callee->Count() ? AsVariable(callee->At(0)) : nullptr;
    return object ? ObjectClassName(*object) : std::string();
}

bool CallsConstructor(const vCppFunctionCall& call, const OwnClass& own) {
    if (IsConstructorCall(call, HeldObjectClass(call))) return true;
    if (call.name.empty() || call.name.find("::") != std::string::npos || !own.udt) return false;
    int budget = kClassVisitBudget;
    return NamesClassOrBase(call.name.substr(0, call.name.find('<')), *own.udt, budget);
}

// The call a line makes as its first phrase, or as the third of exactly
// three (`m.T()`).
vCppFunctionCall* LineCall(const vPhraseList& phrases) {
    if (phrases.Count() == 0) return nullptr;
    if (vCppFunctionCall* call = AsCall(phrases.At(0))) return call;
    return phrases.Count() == 3 ? AsCall(phrases.At(2)) : nullptr;
}

// An array helper's first argument is a member of the function's own class.
bool ArgumentOfOwnClass(const vCppFunctionCall& call, const OwnClass& own) {
    vCppVariable* first = call.arguments.empty() ? nullptr : AsVariable(call.arguments[0]);
    if (!first || own.name.empty()) return false;
    for (const Var* element = &first->var; element; element = element->next) {
        const vSymType* owner = element->typeRef.owner;
        if (owner && owner->IsUDT() && owner->GetName() == own.name) return true;
    }
    return false;
}

// A construction the initialiser list leaves to the compiler: a member array
// built by the vector helper, or a constructor called without arguments.
bool IsDefaultConstruction(vPhraseList& phrases, const OwnClass& own) {
    const vCppFunctionCall* call = LineCall(phrases);
    if (!call) return false;
    if (call->name == kVectorConstructor) return ArgumentOfOwnClass(*call, own);
    if (!call->arguments.empty()) return false;
    if (CallsConstructor(*call, own)) return true;
    // `m.T()` names the constructor after the class of m.
    std::string anyName;
    AssignmentShape shape = AssignmentPattern(phrases, anyName, NameMatch::kPrefix);
    return shape.code == kUseAssign && shape.constructor;
}

// `Base(a, b)` or `this->m.T(a, b)`: a base part or a member built with
// arguments by one call phrase.
bool IsBaseConstruction(const vPhraseList& phrases, const OwnClass& own) {
    const vCppFunctionCall* call = phrases.Count() ? AsCall(phrases.At(0)) : nullptr;
    return call && !call->arguments.empty() && call->name != kVectorConstructor && CallsConstructor(*call, own);
}

bool DestroysMember(const vPhraseList& phrases, const OwnClass& own) {
    const vCppFunctionCall* call = LineCall(phrases);
    if (!call) return false;
    if (call->name == kVectorDestructor) return ArgumentOfOwnClass(*call, own);
    return IsDestructorCall(*call);
}

bool IsReturnLine(const StatementLine& line) {
    if (!line.phrases || line.phrases->Count() == 0) return false;
    vPhrase* first = line.phrases->At(0);
    return first->kind == kPhraseOperator && static_cast<vCppOperator*>(first)->code == kCppReturn;
}

// A constructor returns nothing: the last line's return goes, any other
// return keeps only its keyword.
void DropReturnValues(StatementList& code) {
    LineList& lines = code.lines;
    for (LineIter line = lines.begin(); line != lines.end(); ++line) {
        if (!IsReturnLine(*line)) continue;
        if (std::next(line) == lines.end()) {
            RemoveLine(code, line);
            return;
        }
        while (line->phrases->Count() > 1) line->phrases->RemoveAt(1);
    }
}

}  // namespace

bool ConstructorInit(RewriteFunction& function) {
    StatementList& code = function.code;
    LineList& lines = code.lines;
    const OwnClass own = ClassOf(function);
    const TableStores stores = RemoveTableStores(code, own);

    // With the table stores found, everything before the last of them is
    // compiler work; without them the list ends at the first statement that
    // is no member construction.
    const bool endKnown = stores.allSeen;
    LineIter end = endKnown ? stores.end : lines.end();
    auto* initializers = new vPhraseList;
    auto take = [&](vPhraseList& entry) {
        if (initializers->Count()) initializers->Append(new vCppPunctuator(kPunctComma));
        initializers->AppendAll(entry);
    };
    LineIter line = lines.begin();
    for (; line != end; ++line) {
        vPhraseList* phrases = line->phrases;
        if (!phrases) {
            if (endKnown) continue;
            break;
        }
        if (IsDefaultConstruction(*phrases, own)) continue;
        if (IsBaseConstruction(*phrases, own)) {
            // A member's construction may hold its object inside the call.
            vPhraseList* member = MemberInitializer(*static_cast<vCppFunctionCall*>(phrases->At(0)));
            take(member ? *member : *phrases);
            delete member;
            continue;
        }
        std::string anyName;
        AssignmentShape shape = AssignmentPattern(*phrases, anyName, NameMatch::kPrefix);
        if (shape.code == kUseAssign && (endKnown || shape.constructor)) {
            ToInitializer(*phrases, shape.constructor);
            take(*phrases);
            continue;
        }
        if (!endKnown) break;
    }
    if (!endKnown) end = line;
    for (LineIter at = lines.begin(); at != end;) at = RemoveLine(code, at);
    DropReturnValues(code);

    if (initializers->Count() == 0 || !function.prototype) {
        delete initializers;
        initializers = nullptr;
    }
    // A list from an earlier decompilation of the function goes in any case.
    if (function.prototype) SetInitializers(*function.prototype, initializers);
    return true;
}

bool DestructorCleanup(RewriteFunction& function) {
    StatementList& code = function.code;
    LineList& lines = code.lines;
    const OwnClass own = ClassOf(function);
    bool removed = RemoveTableStores(code, own).removed;
    for (LineIter line = lines.begin(); line != lines.end();) {
        if (line->phrases && DestroysMember(*line->phrases, own)) {
            line = RemoveLine(code, line);
            removed = true;
        } else {
            ++line;
        }
    }
    return removed;
}
