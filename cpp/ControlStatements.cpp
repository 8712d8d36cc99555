// The statements that print a keyword line: return, switch and case, the
// loops, if and else, jumps and labels, and the exception markers. A `for`
// header spans several lines that the line printer joins (LineText.cpp).
#include <string>

#include "cpp/StatementContext.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppExp.h"
#include "names/CppName.h"
#include "operands/TypeWalk.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeEnum.h"
#include "symbols/vSymTypeFunctionSignature.h"

namespace {

// The type a returned value prints in: the current function's return type,
// none when that is void.
TypeRef ReturnHint() {
    CppName* current = CurrentPrototype();
    vSymType* type = current ? current->ReturnType() : nullptr;
    // Typedefs are looked through only for the void test; the hint keeps the declared type.
    vSymType* plain = operands::WithoutTypedefs(type);
    // With no current function, or a void return type, the value prints as it is.
    if (!plain || plain->IsBasicKind(kBasicVoid)) return {};
    return TypeRef{type, current->Signature(), -1};
}

}  // namespace

vCppReturn::vCppReturn() : vCppExp(kStmtReturn) {}

void vCppReturn::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppReturn));
    // A valueless return prints as a bare `return;`. Otherwise a blank separates the keyword from
    // the value, which prints in the function's return type.
    if (Value.state != kVarEmpty) {
        Phrases->Append(new vCppPunctuator(kPunctBlank));
        AppendVariable(*Phrases, Value, ReturnHint());
    }
    EmitPhrases(lines, *this, true);
}

vCppSwitch::vCppSwitch() : vCppExp(kStmtSwitch) {}

void vCppSwitch::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppSwitch));
    // Explicit one-bracket groups give the switch expression exactly one pair of brackets,
    // whatever its content.
    Phrases->Append(new vCppPunctuator(kPunctOpen, 1));
    AppendVariable(*Phrases, Expression);
    Phrases->Append(new vCppPunctuator(kPunctClose, 1));
    // No semicolon is printed, because the case lines follow.
    EmitPhrases(lines, *this, false);
}

vCppDoWhile::vCppDoWhile() : vCppExp(kStmtDo) {}

// The keyword prints alone with no semicolon; the condition comes on the closing `while` line.
void vCppDoWhile::Emit(StatementList& lines) { EmitKeywordLine(lines, *this, kCppDo, false); }

vCppWhile::vCppWhile(int32_t closing) : vCppExp(kStmtWhile), Closing(closing) {}

void vCppWhile::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppWhile));
    // wrapSingle 0 brackets a single unbracketed condition, so the keyword gets its parentheses.
    AppendConditions(*Phrases, Conditions, 0);
    // The semicolon is printed only when Closing is non-zero.
    EmitPhrases(lines, *this, Closing != 0);
}

vCppIf::vCppIf() : vCppExp(kStmtIf) {}

void vCppIf::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppIf));
    AppendConditions(*Phrases, Conditions, 0);
    EmitPhrases(lines, *this, false);
}

vCppElse::vCppElse() : vCppExp(kStmtElse) {}

void vCppElse::Emit(StatementList& lines) { EmitKeywordLine(lines, *this, kCppElse, false); }

vCppCase::vCppCase(int32_t value, const Var& switchVar) : vCppExp(kStmtCase), Value(value), SwitchVar(switchVar) {}

void vCppCase::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppCase));
    // Typedefs are looked through before the enum test. On an enum, a value with an enumerator
    // name prints that name. A value without a name, or a non-enum switch, prints as a number in
    // the switch variable's type.
    vSymType* type = SwitchVar.Type();
    vSymType* plain = operands::WithoutTypedefs(type);
    std::string enumerator;
    if (plain && plain->IsEnum() && static_cast<vSymTypeEnum*>(plain)->GetEnumeratorName(Value, enumerator))
        Phrases->Append(new vCppVariable(enumerator, kVarName));
    else
        Phrases->Append(new vCppVariable(Value, TypeRef{type, nullptr, -1}));
    Phrases->Append(new vCppPunctuator(kPunctColon));
    EmitPhrases(lines, *this, false);
}

vCppBreak::vCppBreak() : vCppExp(kStmtBreak) {}

// `break` and `continue` are full statements ending with a semicolon.
void vCppBreak::Emit(StatementList& lines) { EmitKeywordLine(lines, *this, kCppBreak, true); }

vCppContinue::vCppContinue() : vCppExp(kStmtContinue) {}

void vCppContinue::Emit(StatementList& lines) { EmitKeywordLine(lines, *this, kCppContinue, true); }

vCppGoto::vCppGoto(int32_t target) : vCppExp(kStmtGoto), Target(target) {}

void vCppGoto::Emit(StatementList& lines) {
    Phrases->Clear();
    Phrases->Append(KeywordPhrase(kCppGoto));
    // The target prints as `label_` and the number, or as the label's name once one is set.
    Phrases->Append(new vCppLabels(Target));
    EmitPhrases(lines, *this, true);
}

vCppDefault::vCppDefault() : vCppExp(kStmtDefault) {}

void vCppDefault::Emit(StatementList& lines) { EmitKeywordLine(lines, *this, kCppDefault, false); }

vCppIfData::vCppIfData() : vCppExp(kStmtIfData) {}

vCppLabel::vCppLabel(int32_t number) : vCppExp(kStmtLabel), Number(number) {}

void vCppLabel::Emit(StatementList& lines) {
    Phrases->Clear();
    AppendLabel(*Phrases, Number);
    EmitPhrases(lines, *this, false);
}

vCppCatch::vCppCatch(int32_t type) : vCppExp(kStmtCatch), Type(type) {}

void vCppCatch::Emit(StatementList& lines) {
    // Type indexes these markers: 0 opens a try, 1 is the catch-all and 2 ends the catch.
    static constexpr int kMarkers[] = {kCppTryBegin, kCppCatchAll, kCppCatchEnd};
    // Any other Type emits an empty line, so the statement still takes one line.
    if (Type < 0 || Type > 2) {
        Phrases->Clear();
        EmitPhrases(lines, *this, false);
        return;
    }
    EmitKeywordLine(lines, *this, kMarkers[Type], false);
}

// --- for ----------------------------------------------------------------------

vCppFor::vCppFor() : vCppExp(kStmtFor) {}

void vCppFor::Emit(StatementList& lines) {
    // The header's parts go to lines of their own, one level deeper; the
    // first line holds only the marker that tells the line printer how many
    // of each follow.
    auto* entry = new vCppForEntry(0, 0, Conditions.empty() ? 0 : 1);
    // The marker's counts start at 0 and grow as each part line is emitted below. That way they
    // match the lines that follow even when entries are skipped. For example, two inits, a
    // condition and one iteration give inits 2, hasCondition 1, iterations 1, followed by four
    // lines.
    Phrases->Clear();
    Phrases->Append(entry);
    vPhraseList* last = EmitPhrases(lines, *this, false);

    for (auto& init : Inits) {
        if (!init) break;  // a null entry ends the list
        init->BuildPhrases(0);
        // Each part line takes its own copy of the phrases, so the statement keeps its list.
        last = CopyPhrases(*init->Phrases);
        AppendStatementLine(lines, *init, Depth + 1, last);
        ++entry->inits;
    }
    if (!Conditions.empty()) {
        last = new vPhraseList;
        BuildConditionPhrases(*last, Conditions, 0);
        // An outer pair around the whole condition is dropped, because the line printer supplies
        // the `for(` ... `)` brackets.
        if (IsWrappedAsWhole(*last)) last->StripOuter();
        AppendStatementLine(lines, *this, Depth + 1, last);
    }
    for (auto& iteration : Iterations) {
        // Null iterations are skipped, unlike inits, where a null ends the list.
        if (!iteration) continue;
        iteration->BuildPhrases(0);
        last = CopyPhrases(*iteration->Phrases);
        AppendStatementLine(lines, *iteration, Depth + 1, last);
        ++entry->iterations;
    }
    // `last` is the final line emitted: the last part, or the marker line itself when the header
    // has no parts.
    last->lineMark = kLineForEnd;
}
