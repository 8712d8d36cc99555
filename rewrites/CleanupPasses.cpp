// The passes of group "c01" that drop lines the compiler's own code left:
// the debug fill of the frame, `this = this`, the copies of register
// arguments; and the `this` simplification of every line.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"

namespace {

// The fill the debug runtime writes over a new frame.
constexpr uint32_t kDebugFill = 0xCCCCCCCCu;

bool IsConstantArgument(vPhrase* argument, uint32_t value) {
    if (!argument || argument->kind != kPhraseVariable) return false;
    const Var& var = static_cast<vCppVariable*>(argument)->var;
    return var.IsSingle() && var.IsConstant() && uint32_t(var.value) == value;
}

}  // namespace

bool RemoveStackFill(RewriteFunction& function) {
    LineList& lines = function.code.lines;
    if (lines.empty() || !lines.front().phrases || lines.front().phrases->Count() == 0) return false;
    vPhrase* first = lines.front().phrases->At(0);
    if (first->kind != kPhraseCall) return false;
    auto* call = static_cast<vCppFunctionCall*>(first);
    if (call->inlineId != kInlineMemset || call->arguments.size() < 2) return false;
    if (!IsConstantArgument(call->arguments[1], kDebugFill)) return false;
    RemoveLine(function.code, lines.begin());
    return true;
}

bool RemoveThisSelfAssign(RewriteFunction& function) {
    LineList& lines = function.code.lines;
    bool changed = false;
    for (LineIter line = lines.begin(); line != lines.end();) {
        vCppVariable* left = nullptr;
        vCppVariable* right = nullptr;
        if (line->phrases && line->phrases->IsVarOpVar(&left, &right) && left->var.IsSingle() &&
            right->var.IsSingle() && left->var.name == "this" && right->var.name == "this") {
            line = RemoveLine(function.code, line);
            changed = true;
        } else {
            ++line;
        }
    }
    return changed;
}

bool RenameRegisterArgs(RewriteFunction& function) {
    if (function.regArg1 < 0 && function.regArg2 == -1) return false;
    CppName* prototype = function.prototype;
    LineList& lines = function.code.lines;
    for (int32_t index : {function.regArg1, function.regArg2}) {
        if (index < 0 || !prototype) continue;
        const std::string name = prototype->ArgumentName(index);
        LineUse use = FindUse(lines, lines.end(), name, 0);
        if (use.line == lines.end()) continue;
        // Only a plain copy of the argument into a local is the argument's
        // own variable; any other first mention is real work and stays.
        vCppVariable* local = nullptr;
        vCppVariable* source = nullptr;
        if (!use.line->phrases->IsVarOpVar(&local, &source) || !source->var.IsSingle() ||
            source->var.name != name || !local->var.IsSingle() || local->var.name.empty() ||
            local->var.name == name)
            continue;
        prototype->SetArgumentName(index, local->var.name);
        RemoveLine(function.code, use.line);
    }
    return true;
}

bool SimplifyThisLines(RewriteFunction& function) {
    bool changed = false;
    for (StatementLine& line : function.code.lines)
        if (line.phrases && line.phrases->SimplifyThisAll()) changed = true;
    return changed;
}
