// Line lists built by hand for the rewrite-pass tests: variables, joined
// expressions, assignments, calls, `if` and `else` lines, and the printed
// text of a whole list.
#pragma once

#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "ir/vCall.h"
#include "symbols/vMsSymType.h"
#include "vars/Var.h"

namespace rewritetest {

inline Var Name(const char* name) {
    Var var(name, kVarName);
    var.state = kVarSet;
    return var;
}

inline Var Join(Var left, int op, const Var& right) {
    left.Append(op, right);
    return left;
}

inline Var Join(Var left, int op, int32_t constant) {
    left.Append(op, constant);
    return left;
}

// `p[0]` through an int pointer whose pointer carries the pairing number of
// a post-increment.
inline Var Dereference(vSymType* pointerType, const char* pointer, int32_t sequence) {
    Var var = Name(pointer);
    var.typeRef.owner = pointerType;  // the element is read through it
    var.sequence = sequence;
    var.Append(kOpIndex, Var(0));
    var.AddClosingBracket();
    return var;
}

// A line `target op value;`.
inline vPhraseList* Line(const Var& target, int op, const Var& value) {
    auto* list = new vPhraseList;
    AppendVariable(*list, target);
    list->Append(InfixPhrase(op));
    AppendVariable(*list, value);
    list->semicolon = 1;
    return list;
}

inline vPhraseList* Assign(const Var& target, const Var& value) { return Line(target, kCppAssign, value); }

// `memset(p, fill, 12);` as the inline routine.
inline vPhraseList* Memset(uint32_t fill) {
    auto* call = new vCppFunctionCall(kInlineMemset);
    call->name = "memset";
    call->arguments.push_back(new vCppVariable(Name("p")));
    call->arguments.push_back(new vCppVariable(int32_t(fill)));
    call->arguments.push_back(new vCppVariable(12));
    auto* list = new vPhraseList;
    list->Append(call);
    list->semicolon = 1;
    return list;
}

// The increment of `name` by `step` that the tracer paired with the
// dereference numbered `sequence`.
inline vPhraseList* MarkedIncrement(const char* name, int32_t step, int32_t sequence) {
    vPhraseList* list = Line(Name(name), kCppAddAssign, Var(step));
    list->lineMark = kLineLabelled;
    list->label = sequence;
    return list;
}

inline vPhraseList* Call(const char* name, std::vector<vPhrase*> arguments) {
    auto* call = new vCppFunctionCall(0);
    call->name = name;
    call->arguments = std::move(arguments);
    auto* list = new vPhraseList;
    list->Append(call);
    list->semicolon = 1;
    return list;
}

// `target op call(arguments);`.
inline vPhraseList* CallLine(const Var& target, int op, const char* name, std::vector<vPhrase*> arguments) {
    vPhraseList* list = Call(name, std::move(arguments));
    list->InsertAt(0, new vCppVariable(target));
    list->InsertAt(1, op == kCppDot ? KeywordPhrase(op) : InfixPhrase(op));
    return list;
}

// `if(x)` or `else`.
inline vPhraseList* If(const Var& condition) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppIf));
    list->Append(new vCppPunctuator(kPunctOpen, 1));
    list->Append(KeywordPhrase(kCppTruth));
    AppendVariable(*list, condition);
    list->Append(new vCppPunctuator(kPunctClose, 1));
    return list;
}

inline vPhraseList* Else() {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppElse));
    return list;
}

inline std::vector<std::string> Texts(StatementList& code) {
    std::vector<std::string> texts;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();)
        texts.push_back(LineText(line, code.lines.cend(), &line));
    return texts;
}

inline void Fill(StatementList& code, const std::vector<vPhraseList*>& lines) {
    int32_t start = 0;
    for (vPhraseList* line : lines) code.AppendLine(0, start, start + 1, line), ++start;
}

// A line and its depth, for lists that nest.
struct AtDepth {
    int32_t depth;
    vPhraseList* phrases;
};

inline void FillAtDepths(StatementList& code, const std::vector<AtDepth>& lines) {
    int32_t start = 0;
    for (const AtDepth& line : lines) code.AppendLine(line.depth, start, start + 1, line.phrases), ++start;
}

// Each line with its depth in front ("1 x = y;").
inline std::vector<std::string> TextsWithDepths(StatementList& code) {
    std::vector<std::string> texts;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();) {
        std::string text = std::to_string(line->depth);
        text += ' ';
        text += LineText(line, code.lines.cend(), &line);
        texts.push_back(text);
    }
    return texts;
}

// A value that prints a phrase list (a call result, `t = T(a)` inside an
// expression); takes over `nested`.
inline Var NestedValue(vPhraseList* nested) {
    Var value("func", kVarCall);
    value.state = kVarSet;
    nested->semicolon = 0;
    value.phrase = nested;
    return value;
}

// `return value;`.
inline vPhraseList* Return(const Var& value) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppReturn));
    list->Append(new vCppPunctuator(kPunctBlank));
    AppendVariable(*list, value);
    list->semicolon = 1;
    return list;
}

}  // namespace rewritetest
