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

// `this->member`.
inline Var ThisMember(const char* member) {
    Var var("this", kVarThis);
    var.state = kVarSet;
    var.Append(kOpArrow, Name(member));
    return var;
}

// Variable phrases of the named values, as call arguments.
inline std::vector<vPhrase*> Arguments(const std::vector<const char*>& names) {
    std::vector<vPhrase*> arguments;
    for (const char* name : names) arguments.push_back(new vCppVariable(Name(name)));
    return arguments;
}

// A method call that holds its object, as the call compiler makes it:
// `object.name(arguments)` in one call phrase, the object printed as
// `objectClass`.
inline vPhraseList* MethodCall(const Var& object, vSymType* objectClass, const char* name,
                               std::vector<vPhrase*> arguments) {
    auto* callee = new vPhraseList;
    callee->Append(new vCppVariable(object, TypeRef{objectClass, nullptr, -1}));
    callee->Append(InfixPhrase(kCppDot));
    callee->Append(new vCppVariable(name, kVarCall));
    vPhraseList* list = Call(name, std::move(arguments));
    Var& leaf = static_cast<vCppFunctionCall*>(list->At(0))->calleeExpression->var;
    leaf.SetName("func", kVarCall);
    leaf.state = kVarSet;
    leaf.phrase = callee;
    return list;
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

// `if(left op right)`: a comparison, bracketed as the emitter brackets it.
inline vPhraseList* IfCompare(const Var& left, int op, const Var& right) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppIf));
    list->Append(new vCppPunctuator(kPunctOpen, 1));
    AppendVariable(*list, left);
    list->Append(InfixPhrase(op));
    AppendVariable(*list, right);
    list->Append(new vCppPunctuator(kPunctClose, 1));
    return list;
}

// `goto label_N;` and the line `label_N:`.
inline vPhraseList* Goto(int32_t label) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppGoto));
    list->Append(new vCppLabels(label));
    list->semicolon = 1;
    return list;
}

inline vPhraseList* LabelLine(int32_t label) {
    auto* list = new vPhraseList;
    list->Append(new vCppLabels(label));
    list->Append(new vCppPunctuator(kPunctColon));
    return list;
}

// --- lines at depths, `for` headers and case labels ---

struct LineAt {
    int32_t depth;
    vPhraseList* phrases;
};

// Line i begins at instruction i + 1 (a scope start of 0 means the whole function).
inline void FillAt(StatementList& code, const std::vector<LineAt>& lines) {
    int32_t start = 1;
    for (const LineAt& line : lines) code.AppendLine(line.depth, start, start + 1, line.phrases), ++start;
}

// The printed lines, each after its depth ("1 x = 5;"); a `for` header is one line.
inline std::vector<std::string> TextsAt(StatementList& code) {
    std::vector<std::string> texts;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();) {
        std::string depth = std::to_string(line->depth) + " ";
        texts.push_back(depth + LineText(line, code.lines.cend(), &line));
    }
    return texts;
}

// Each line's text behind two blanks per level of depth.
inline std::vector<std::string> IndentedTexts(StatementList& code) {
    std::vector<std::string> texts;
    for (auto line = code.lines.cbegin(); line != code.lines.cend();) {
        std::string indent(size_t(line->depth > 0 ? 2 * line->depth : 0), ' ');
        texts.push_back(indent + LineText(line, code.lines.cend(), &line));
    }
    return texts;
}

// A line of one variable phrase (a condition, or an expression statement).
inline vPhraseList* Expression(const Var& value) {
    auto* list = new vPhraseList;
    AppendVariable(*list, value);
    return list;
}

// `for(inits; condition; iterations)` at `depth`: the marker line and one
// line per part one level deeper, the last marked as the header's end.
inline std::vector<LineAt> ForHeader(int32_t depth, std::vector<vPhraseList*> inits, vPhraseList* condition,
                                     std::vector<vPhraseList*> iterations) {
    auto* marker = new vPhraseList;
    marker->Append(new vCppForEntry(int32_t(inits.size()), int32_t(iterations.size()), condition ? 1 : 0));
    std::vector<LineAt> lines{{depth, marker}};
    for (vPhraseList* init : inits) init->semicolon = 0, lines.push_back({depth + 1, init});
    if (condition) lines.push_back({depth + 1, condition});
    for (vPhraseList* iteration : iterations) iteration->semicolon = 0, lines.push_back({depth + 1, iteration});
    lines.back().phrases->lineMark = kLineForEnd;
    return lines;
}

// `switch(x)`, `case k:`.
inline vPhraseList* Switch(const Var& value) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppSwitch));
    list->Append(new vCppPunctuator(kPunctOpen, 1));
    AppendVariable(*list, value);
    list->Append(new vCppPunctuator(kPunctClose, 1));
    return list;
}

inline vPhraseList* CaseLabel(int32_t value) {
    auto* list = new vPhraseList;
    list->Append(KeywordPhrase(kCppCase));
    list->Append(new vCppVariable(value));
    list->Append(new vCppPunctuator(kPunctColon));
    return list;
}

// A variable of a type.
inline Var Typed(const char* name, vSymType* type) {
    Var var = Name(name);
    var.typeRef.type = type;
    return var;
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

}  // namespace rewritetest
