// A function that returns a structure by value returns the object it built
// in a temporary: `return __$Var8 = T(a);` reads `return a;` when T's
// constructor only copies its one argument.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/LineQueries.h"
#include "rewrites/RewritePasses.h"
#include "rewrites/TemporaryRewrites.h"
#include "vars/Var.h"

namespace {

// Values nested deeper than this are left as they are.
constexpr int kMaxNesting = 16;
// Chains longer than this are not walked further.
constexpr int kMaxElements = 4096;

bool SimplifyVariable(vCppVariable& variable, int nesting);

// The class of a temporary whose prefix is about to go: a constructor
// called on it may carry the short name.
std::string TemporaryClass(vPhraseList& phrases) {
    vCppVariable* object = phrases.Count() ? AsVariable(phrases.At(0)) : nullptr;
    return object ? ObjectClassName(*object) : std::string();
}

bool SimplifyList(vPhraseList& phrases, int nesting) {
    const std::string objectClass = TemporaryClass(phrases);
    bool changed = false;
    if (DropTempPrefix(phrases)) {
        changed = true;
        if (vCppVariable* first = phrases.Count() ? AsVariable(phrases.At(0)) : nullptr)
            SimplifyVariable(*first, nesting + 1);
    }
    changed |= CollapseCopy(phrases, objectClass);
    changed |= phrases.RefreshAll() != 0;
    return changed;
}

bool SimplifyVariable(vCppVariable& variable, int nesting) {
    if (nesting > kMaxNesting) return false;
    bool changed = false;
    int elements = 0;
    for (Var* element = &variable.var; element && elements < kMaxElements; element = element->next, ++elements)
        if (vPhraseList* nested = PhraseListOf(*element)) changed |= SimplifyList(*nested, nesting);
    if (changed) {
        variable.buffer.clear();
        variable.stale = 1;
    }
    return changed;
}

bool IsReturnOfVariable(const vPhraseList* phrases) {
    if (!phrases || phrases->Count() < 3) return false;
    vPhrase* keyword = phrases->At(0);
    return keyword->kind == kPhraseOperator && static_cast<vCppOperator*>(keyword)->code == kCppReturn &&
           phrases->At(2)->kind == kPhraseVariable;
}

}  // namespace

bool SimplifyReturn(RewriteFunction& function) {
    bool changed = false;
    for (StatementLine& line : function.code.lines)
        if (IsReturnOfVariable(line.phrases))
            changed |= SimplifyVariable(*static_cast<vCppVariable*>(line.phrases->At(2)), 0);
    return changed;
}
