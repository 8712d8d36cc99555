// The walk over a function's variable arguments written with the macros of
// <stdarg.h>: the pointer set to the argument area becomes a `va_list` set
// by `va_start`, each fetch through it `va_arg`, and its reset `va_end`.
#include <iterator>
#include <string>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vMsSymType.h"
#include "vars/Var.h"

namespace {

constexpr const char* kVarArgArea = "__$VarArg";
constexpr const char* kVaList = "va_list";

// The registry's "va_list". A program whose debug information does not name
// it gets it as the `char*` typedef it is in this compiler's <stdarg.h>, so
// that the declaration prints as `va_list ap;` beside the macros that need
// that header anyway. Typedefs are not written to the headers.
vSymType* VaListType() {
    if (!gSymTypes) return nullptr;
    if (vSymType* known = gSymTypes->FindType(0, kVaList)) return known;
    vSymType* character = gSymTypes->FindType(kTagBaseType, "char");
    if (!character) return nullptr;
    return gSymTypes->CreateTypedef(gSymTypes->CreatePointer(character, true), kVaList, true);
}

// The declaration of the list: with the type, or as plain text when there is
// no registry at all.
vPhraseList* VaListDeclaration(const std::string& name) {
    auto* phrases = new vPhraseList;
    if (vSymType* type = VaListType()) phrases->Append(new vCppDeclare(type, name));
    else phrases->Append(new PlainPhrase(std::string(kVaList) + " " + name));
    phrases->semicolon = 1;
    return phrases;
}

// The last declared argument of the function (the one before "..."); empty
// when the prototype names none.
std::string LastDeclaredArgument(CppName* prototype) {
    if (!prototype) return std::string();
    for (int i = prototype->ArgumentCount() - 1; i >= 0; --i)
        if (prototype->ArgumentType(i)) return prototype->ArgumentName(i);
    return std::string();
}

// The argument as the text names it: the element of its first mention from
// `from` on, without what follows it in its chain; a plain name when the
// text does not mention it.
Var ArgumentElement(LineList& lines, LineIter from, const std::string& name) {
    LineUse use = FindUse(lines, from, name, 0);
    if (!use.var) {
        Var plain(name, kVarName);
        plain.state = kVarSet;
        return plain;
    }
    Var element(*use.var);
    element.ReduceToHead();
    // Alone it keeps none of the marks it had inside the expression.
    element.parens = ParenField{};
    element.brackets = ParenField{};
    element.prefixOp = element.postfixOp = kOpNone;
    element.declaredHere = 0;
    return element;
}

// The type a fetched value was expected to have: the type its phrase prints
// it in, else the type of the variable it is assigned to, else its own; a
// reference stands for the referenced type. A variable argument is never
// narrower than an int (the default argument promotions): a narrower type
// comes from the pointer's own element type (a `char*` list) and reads int.
vSymType* FetchedType(vPhraseList& phrases, vCppVariable& fetched) {
    vSymType* type = fetched.typeHint.type;
    if (!type && phrases.Count() == 3 && phrases.At(0)->kind == kPhraseVariable)
        type = static_cast<vCppVariable*>(phrases.At(0))->var.Type();
    if (!type) type = fetched.var.Type();
    if (type && type->IsReference()) type = type->GetType();
    if (type && type->IsBasic() && type->GetSize() < 4 && gSymTypes)
        if (vSymType* promoted = gSymTypes->FindType(kTagBaseType, "int")) type = promoted;
    return type;
}

vCppMacro* Macro(const char* name, const Var& list) {
    auto* macro = new vCppMacro(name);
    macro->arguments.push_back(new vCppVariable(list));
    return macro;
}

// The declared pointer of the first line that mentions the argument area:
// `T v = &__$VarArg` as the declaration step left it (a declaration phrase,
// the variable, " = "). Null for any other shape.
vCppVariable* DeclaredPointer(vPhraseList& phrases) {
    if (phrases.Count() < 4 || phrases.At(0)->kind != kPhraseDeclare || phrases.At(1)->kind != kPhraseVariable)
        return nullptr;
    vPhrase* op = phrases.At(2);
    if (op->kind != kPhraseOperator || static_cast<vCppOperator*>(op)->code != kCppAssign) return nullptr;
    return static_cast<vCppVariable*>(phrases.At(1));
}

}  // namespace

bool VarArgMacros(RewriteFunction& function) {
    LineList& lines = function.code.lines;
    LineUse area = FindUse(lines, lines.end(), kVarArgArea, 0);
    if (area.line == lines.end() || !area.line->phrases) return false;
    const LineIter start = area.line;
    // Only a pointer that the declaration step declared with its first value
    // is known to be the walk's own variable. Any other first line (the
    // pointer kept in a register, the area passed on as a whole) stays as it
    // is: rewriting it would need a variable the text does not declare.
    vCppVariable* pointer = DeclaredPointer(*start->phrases);
    if (!pointer || pointer->var.name.empty()) return false;
    Var list(pointer->var);
    list.declaredHere = 0;  // the macros' copies mark no declaration
    const std::string listName = list.name;

    lines.insert(start, StatementLine{start->depth, start->start, start->end, VaListDeclaration(listName)});

    vCppMacro* begin = Macro("va_start", list);
    const std::string last = LastDeclaredArgument(function.prototype);
    if (!last.empty()) begin->arguments.push_back(new vCppVariable(ArgumentElement(lines, start, last)));
    start->phrases->Clear();
    start->phrases->Append(begin);
    start->phrases->semicolon = 1;

    LineIter step = lines.end();  // the pending `ap += n`
    LineIter at = start;
    for (size_t guard = 0; guard <= lines.size(); ++guard) {
        LineUse use = FindUse(lines, at, listName, 0);
        if (use.line == lines.end()) break;
        at = use.line;
        vPhraseList& phrases = *use.line->phrases;
        if (use.code == kUseUpdate) {
            step = use.line;
        } else if (use.code == kUseRead) {
            // The value fetched through the list is the line's last phrase.
            vPhrase* lastPhrase = phrases.Count() > 0 ? phrases.At(phrases.Count() - 1) : nullptr;
            if (!lastPhrase || lastPhrase->kind != kPhraseVariable) continue;
            auto* fetched = static_cast<vCppVariable*>(lastPhrase);
            Var* mention = nullptr;
            vSymType* type = FetchedType(phrases, *fetched);
            // A copy of the list itself is no fetch.
            const bool copy = fetched->var.IsSingle() && fetched->var.prefixOp == kOpNone;
            if (!type || copy || !fetched->var.FindVariable(listName, &mention)) continue;
            vCppMacro* fetch = Macro("va_arg", list);
            fetch->arguments.push_back(new PlainPhrase(NameOf(type)));
            phrases.RemoveAt(phrases.Count() - 1);
            phrases.Append(fetch);
            if (step != lines.end()) {
                RemoveLine(function.code, step);
                step = lines.end();
            }
        } else if (use.code == kUseAssign && IsVarOpConst(phrases, 0)) {
            vCppMacro* end = Macro("va_end", list);
            phrases.Clear();
            phrases.Append(end);
            phrases.semicolon = 1;
            break;
        }
    }
    return true;
}
